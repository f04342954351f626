#include "platform/desktop/Desktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// _NET_WM_DESKTOP of a window shown on every workspace.
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

// The Motif hints' layout and the bits used here.
constexpr uint32_t kMwmHintsFunctions = 1U << 0;
constexpr uint32_t kMwmHintsDecorations = 1U << 1;
constexpr uint32_t kMwmFuncMove = 1U << 2;
constexpr uint32_t kMwmFuncClose = 1U << 5;

struct X11 {
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_NONE;
};

std::optional<X11> x11()
{
    auto *native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!native || !native->connection())
        return std::nullopt;
    xcb_connection_t *connection = native->connection();
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    if (!screen.data)
        return std::nullopt;
    return X11{connection, screen.data->root};
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply); // NOLINT(cppcoreguidelines-no-malloc): xcb replies are malloc'ed
    return atom;
}

// The 32-bit values of a window property; empty when it is not set.
std::vector<uint32_t> readProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                   xcb_atom_t type)
{
    std::vector<uint32_t> values;
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, type, 0, 64);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32) {
            const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / sizeof(uint32_t));
        }
        free(reply); // NOLINT(cppcoreguidelines-no-malloc): xcb replies are malloc'ed
    }
    return values;
}

void addStates(xcb_connection_t *connection, xcb_window_t window, std::initializer_list<const char *> names)
{
    const xcb_atom_t wmState = internAtom(connection, "_NET_WM_STATE");
    if (wmState == XCB_ATOM_NONE)
        return;
    // Added to the states already asked for (always on top), not instead of them.
    std::vector<uint32_t> states = readProperty(connection, window, wmState, XCB_ATOM_ATOM);
    for (const char *name : names) {
        const xcb_atom_t atom = internAtom(connection, name);
        if (std::find(states.begin(), states.end(), atom) == states.end())
            states.push_back(atom);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, wmState, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
}

void sendToRoot(const X11 &x, xcb_window_t window, xcb_atom_t type, const std::array<uint32_t, 5> &data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(x.connection, 0, x.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event)); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

// A window shown on one workspace only, and not on the current one, is moved
// to the current one: a dialog asked for again comes to the user.
void moveToCurrentWorkspace(const X11 &x, xcb_window_t window)
{
    const xcb_atom_t wmDesktop = internAtom(x.connection, "_NET_WM_DESKTOP");
    const xcb_atom_t currentDesktop = internAtom(x.connection, "_NET_CURRENT_DESKTOP");
    if (wmDesktop == XCB_ATOM_NONE || currentDesktop == XCB_ATOM_NONE)
        return;
    const std::vector<uint32_t> current = readProperty(x.connection, x.root, currentDesktop, XCB_ATOM_CARDINAL);
    const std::vector<uint32_t> own = readProperty(x.connection, window, wmDesktop, XCB_ATOM_CARDINAL);
    if (current.empty() || own.empty() || own.front() == kAllDesktops || own.front() == current.front())
        return;
    // Source indication 2: a direct user action (choosing the command).
    sendToRoot(x, window, wmDesktop, {current.front(), 2, 0, 0, 0});
}

} // namespace

namespace Desktop {

void prepareDesktopClock(QWidget *window)
{
    const std::optional<X11> x = x11();
    if (!x)
        return;
    const auto wid = static_cast<xcb_window_t>(window->winId());
    addStates(x->connection, wid, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_STICKY"});
    // Read by the window manager when the window is first mapped.
    if (const xcb_atom_t wmDesktop = internAtom(x->connection, "_NET_WM_DESKTOP"); wmDesktop != XCB_ATOM_NONE) {
        xcb_change_property(x->connection, XCB_PROP_MODE_REPLACE, wid, wmDesktop, XCB_ATOM_CARDINAL, 32, 1,
                            &kAllDesktops);
    }
    setMoveOnly(window);
    xcb_flush(x->connection);
}

void setMoveOnly(QWidget *window)
{
    const std::optional<X11> x = x11();
    if (!x)
        return;
    // A utility window: kept out of task lists and floating on tiling window
    // managers. Set here, not through Qt::Tool, whose first show restacks
    // the window before it is mapped.
    const xcb_atom_t type = internAtom(x->connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t utility = internAtom(x->connection, "_NET_WM_WINDOW_TYPE_UTILITY");
    if (type != XCB_ATOM_NONE && utility != XCB_ATOM_NONE) {
        xcb_change_property(x->connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), type,
                            XCB_ATOM_ATOM, 32, 1, &utility);
    }
    const xcb_atom_t motif = internAtom(x->connection, "_MOTIF_WM_HINTS");
    if (motif == XCB_ATOM_NONE)
        return;
    // flags, functions, decorations (none), input mode, status.
    const std::array<uint32_t, 5> hints{kMwmHintsFunctions | kMwmHintsDecorations, kMwmFuncMove | kMwmFuncClose,
                                        0, 0, 0};
    xcb_change_property(x->connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), motif,
                        motif, 32, static_cast<uint32_t>(hints.size()), hints.data());
    xcb_flush(x->connection);
}

void setStaysOnTop(QWidget *window, bool onTop)
{
    QWindow *handle = window->windowHandle();
    if (!handle)
        return;
    handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
    setMoveOnly(window);
}

void raiseAndActivate(QWidget *window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    if (const std::optional<X11> x = x11()) {
        const auto wid = static_cast<xcb_window_t>(window->winId());
        // Mapping an iconic window makes it normal again, also when Qt has
        // not yet seen the window manager minimise it.
        xcb_map_window(x->connection, wid);
        moveToCurrentWorkspace(*x, wid);
        xcb_flush(x->connection);
    }
    window->raise();
    window->activateWindow();
}

QRect desktopRect()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect();
}

QList<QRect> screenRects()
{
    QList<QRect> rects;
    for (const QScreen *screen : QGuiApplication::screens())
        rects.append(screen->geometry());
    return rects;
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace Desktop
