#include "platform/windowmanager/Desktop.h"

#include "platform/x11/X11Session.h"
#include "platform/x11/XcbReply.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

// _NET_WM_DESKTOP of a window shown on every workspace.
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

// The Motif hints' layout and the bits used here.
constexpr uint32_t kMwmHintsFunctions = 1U << 0;
constexpr uint32_t kMwmHintsDecorations = 1U << 1;
constexpr uint32_t kMwmFuncMove = 1U << 2;
constexpr uint32_t kMwmFuncClose = 1U << 5;

using Atom = X11Session::Atom;

// WM_STATE's value of a minimised window.
constexpr uint32_t kIconicState = 3;

// The waits after show() before the window manager is reminded of a window
// it has not mapped yet, each twice the one before.
constexpr std::array<int, 5> kMapNudgeDelaysMs = {100, 200, 400, 800, 1600};

// Room for the longest property read here: the list of what the window
// manager supports has a hundred atoms or more.
constexpr uint32_t kPropertyLongs = 1024;

// The 32-bit values of a window property; empty when it is not set.
std::vector<uint32_t> readProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                   xcb_atom_t type)
{
    std::vector<uint32_t> values;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, property, type, 0, kPropertyLongs);
    const auto reply = ownReply(xcb_get_property_reply(connection, cookie, nullptr));
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        values.assign(data, data + xcb_get_property_value_length(reply.get()) / sizeof(uint32_t));
    }
    return values;
}

// The name the running window manager gives itself (_NET_WM_NAME of its
// check window); empty without one.
QByteArray windowManagerName(const X11Session &x)
{
    const std::vector<uint32_t> check =
        readProperty(x.connection(), x.root(), x.atom(Atom::NetSupportingWmCheck), XCB_ATOM_WINDOW);
    if (check.empty())
        return {};
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        x.connection(), 0, check.front(), x.atom(Atom::NetWmName), x.atom(Atom::Utf8String), 0, kPropertyLongs);
    const auto reply = ownReply(xcb_get_property_reply(x.connection(), cookie, nullptr));
    if (!reply || reply->format != 8)
        return {};
    return {static_cast<const char *>(xcb_get_property_value(reply.get())),
            xcb_get_property_value_length(reply.get())};
}

bool isWeston(const X11Session &x)
{
    return windowManagerName(x) == "Weston WM";
}

void addStates(const X11Session &x, xcb_window_t window, std::initializer_list<Atom> added)
{
    const xcb_atom_t wmState = x.atom(Atom::NetWmState);
    if (wmState == XCB_ATOM_NONE)
        return;
    // Added to the states already asked for (always on top), not instead of them.
    std::vector<uint32_t> states = readProperty(x.connection(), window, wmState, XCB_ATOM_ATOM);
    for (const Atom name : added) {
        const xcb_atom_t atom = x.atom(name);
        if (std::find(states.begin(), states.end(), atom) == states.end())
            states.push_back(atom);
    }
    xcb_change_property(x.connection(), XCB_PROP_MODE_REPLACE, window, wmState, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
}

void sendToRoot(const X11Session &x, xcb_window_t window, xcb_atom_t type, const std::array<uint32_t, 5> &data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(x.connection(), 0, x.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event)); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

// A window shown on one workspace only, and not on the current one, is moved
// to the current one: a dialog asked for again comes to the user.
void moveToCurrentWorkspace(const X11Session &x, xcb_window_t window)
{
    const xcb_atom_t wmDesktop = x.atom(Atom::NetWmDesktop);
    const xcb_atom_t currentDesktop = x.atom(Atom::NetCurrentDesktop);
    if (wmDesktop == XCB_ATOM_NONE || currentDesktop == XCB_ATOM_NONE)
        return;
    const std::vector<uint32_t> current = readProperty(x.connection(), x.root(), currentDesktop, XCB_ATOM_CARDINAL);
    const std::vector<uint32_t> own = readProperty(x.connection(), window, wmDesktop, XCB_ATOM_CARDINAL);
    if (current.empty() || own.empty() || own.front() == kAllDesktops || own.front() == current.front())
        return;
    // Source indication 2: a direct user action (choosing the command).
    sendToRoot(x, window, wmDesktop, {current.front(), 2, 0, 0, 0});
}

// Sets the time of the user's latest action in the window, where the window
// manager looks for it (the window Qt may keep for it, or the window itself).
void setUserTime(const X11Session &x, xcb_window_t window, xcb_timestamp_t time)
{
    if (time == XCB_CURRENT_TIME)
        return;
    const std::vector<uint32_t> timeWindow =
        readProperty(x.connection(), window, x.atom(Atom::NetWmUserTimeWindow), XCB_ATOM_WINDOW);
    const xcb_window_t target = timeWindow.empty() || timeWindow.front() == XCB_NONE ? window : timeWindow.front();
    xcb_change_property(x.connection(), XCB_PROP_MODE_REPLACE, target, x.atom(Atom::NetWmUserTime),
                        XCB_ATOM_CARDINAL, 32, 1, &time);
}

bool windowManagerSupports(const X11Session &x, Atom atom)
{
    const std::vector<uint32_t> supported =
        readProperty(x.connection(), x.root(), x.atom(Atom::NetSupported), XCB_ATOM_ATOM);
    return std::find(supported.begin(), supported.end(), x.atom(atom)) != supported.end();
}

// The activation request with the source and time of the user's action, so
// that focus-stealing prevention lets it through.
void requestActivation(const X11Session &x, QWidget *window, X11Session::Source source, xcb_timestamp_t time)
{
    const auto wid = static_cast<xcb_window_t>(window->winId());
    setUserTime(x, wid, time);
    sendToRoot(x, wid, x.atom(Atom::NetActiveWindow), {static_cast<uint32_t>(source), time, XCB_NONE, 0, 0});
    xcb_flush(x.connection());
}

void activate(X11Session &x, QWidget *window)
{
    if (!windowManagerSupports(x, Atom::NetActiveWindow)) {
        window->activateWindow();
        return;
    }
    if (x.latestSource() == X11Session::Source::Application) {
        requestActivation(x, window, X11Session::Source::Application, x.latestInputTime());
        return;
    }
    // A click that reached the tray host over D-Bus has no X time of ours:
    // a pager's request at the server's current time.
    x.withServerTime(window, [&x, window](xcb_timestamp_t now) {
        requestActivation(x, window, X11Session::Source::TrayRequest, now);
    });
}

bool isIconic(const X11Session &x, QWidget *window)
{
    const xcb_atom_t wmState = x.atom(Atom::WmState);
    const std::vector<uint32_t> state =
        readProperty(x.connection(), static_cast<xcb_window_t>(window->winId()), wmState, wmState);
    return !state.empty() && state.front() == kIconicState;
}

void unminimise(QWidget *window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    if (const X11Session *x = X11Session::instance()) {
        const auto wid = static_cast<xcb_window_t>(window->winId());
        // Mapping an iconic window makes it normal again, also when Qt has
        // not yet seen the window manager minimise it.
        xcb_map_window(x->connection(), wid);
        moveToCurrentWorkspace(*x, wid);
        xcb_flush(x->connection());
    }
    window->raise();
}

// The X time of the user's action that launched the program, where the
// launch's startup id carries it (its "_TIME" tail, as launchers write it).
std::optional<xcb_timestamp_t> launchTime(const QByteArray &startupId)
{
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return std::nullopt;
    bool ok = false;
    const uint time = startupId.mid(at + 5).toUInt(&ok);
    if (!ok || time == XCB_CURRENT_TIME)
        return std::nullopt;
    return time;
}

// The window asks for the focus, with the time of its launch, once it is
// first mapped: marco maps a utility window below the focused one whatever
// its time, and only such a request raises it. Focus-stealing prevention
// still refuses it when the user has acted since the launch.
void activateWhenMapped(X11Session &x, QWidget *window, xcb_timestamp_t launched)
{
    setUserTime(x, static_cast<xcb_window_t>(window->winId()), launched);
    xcb_flush(x.connection());
    x.whenMapped(window, [&x, window, launched] {
        if (windowManagerSupports(x, Atom::NetActiveWindow))
            requestActivation(x, window, X11Session::Source::Application, launched);
    });
}

// The first map carries the launch's startup id, and the window takes the
// launch's time as its user time: the launcher's time where the id has
// one, else the time the program got this far.
void announceLaunch(X11Session &x, QWidget *window)
{
    const auto wid = static_cast<xcb_window_t>(window->winId());
    const QByteArray &id = x.launchId();
    if (!id.isEmpty()) {
        xcb_change_property(x.connection(), XCB_PROP_MODE_REPLACE, wid, x.atom(Atom::NetStartupId),
                            x.atom(Atom::Utf8String), 8, static_cast<uint32_t>(id.size()), id.constData());
    }
    if (const std::optional<xcb_timestamp_t> launched = launchTime(id)) {
        activateWhenMapped(x, window, *launched);
        return;
    }
    // The server reports the time before the window's map: its request goes
    // first on the same connection.
    x.withServerTime(window, [&x, window](xcb_timestamp_t now) { activateWhenMapped(x, window, now); });
}

// A window manager at its own start-up may leave a map request unhandled
// until another event reaches it (openbox 3.6): while the window is not
// mapped, it gets a harmless request, a few times, each wait longer.
void remindUntilMapped(const QPointer<QWidget> &window, std::size_t attempt)
{
    if (attempt >= kMapNudgeDelaysMs.size())
        return;
    QTimer::singleShot(kMapNudgeDelaysMs.at(attempt), window.data(), [window, attempt] {
        const X11Session *x = X11Session::instance();
        if (!x || !window || !window->isVisible())
            return;
        const auto wid = static_cast<xcb_window_t>(window->winId());
        const xcb_get_window_attributes_cookie_t own = xcb_get_window_attributes(x->connection(), wid);
        const xcb_get_window_attributes_cookie_t root = xcb_get_window_attributes(x->connection(), x->root());
        const auto ownAttributes = ownReply(xcb_get_window_attributes_reply(x->connection(), own, nullptr));
        const auto rootAttributes = ownReply(xcb_get_window_attributes_reply(x->connection(), root, nullptr));
        const bool mapped = !ownAttributes || ownAttributes->map_state == XCB_MAP_STATE_VIEWABLE;
        // A window manager runs when someone redirects the root's children.
        const bool managed =
            rootAttributes && (rootAttributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
        if (mapped || !managed)
            return;
        sendToRoot(*x, wid, x->atom(Atom::NetRequestFrameExtents), {0, 0, 0, 0, 0});
        xcb_flush(x->connection());
        remindUntilMapped(window, attempt + 1);
    });
}

} // namespace

namespace Desktop {

void prepareDesktopClock(QWidget *window)
{
    X11Session *x = X11Session::instance();
    if (!x)
        return;
    const auto wid = static_cast<xcb_window_t>(window->winId());
    addStates(*x, wid, {Atom::NetWmStateSkipTaskbar, Atom::NetWmStateSkipPager, Atom::NetWmStateSticky});
    // Read by the window manager when the window is first mapped.
    if (const xcb_atom_t wmDesktop = x->atom(Atom::NetWmDesktop); wmDesktop != XCB_ATOM_NONE) {
        xcb_change_property(x->connection(), XCB_PROP_MODE_REPLACE, wid, wmDesktop, XCB_ATOM_CARDINAL, 32, 1,
                            &kAllDesktops);
    }
    setMoveOnly(window);
    announceLaunch(*x, window);
    xcb_flush(x->connection());
}

void showManaged(QWidget *window)
{
    window->show();
    if (X11Session::instance())
        remindUntilMapped(window, 0);
}

void setMoveOnly(QWidget *window)
{
    const X11Session *x = X11Session::instance();
    if (!x)
        return;
    const auto wid = static_cast<xcb_window_t>(window->winId());
    // A utility window: kept out of task lists and floating on tiling window
    // managers. Set here, not through Qt::Tool, whose first show restacks
    // the window before it is mapped. Not on weston, whose X window manager
    // shows a utility window without a parent as it shows a menu: in a layer
    // above every other window, and not until something else repaints.
    const xcb_atom_t type = x->atom(Atom::NetWmWindowType);
    const xcb_atom_t utility = x->atom(Atom::NetWmWindowTypeUtility);
    if (type != XCB_ATOM_NONE && utility != XCB_ATOM_NONE && !isWeston(*x))
        xcb_change_property(x->connection(), XCB_PROP_MODE_REPLACE, wid, type, XCB_ATOM_ATOM, 32, 1, &utility);
    const xcb_atom_t motif = x->atom(Atom::MotifWmHints);
    if (motif == XCB_ATOM_NONE)
        return;
    // flags, functions, decorations (none), input mode, status.
    const std::array<uint32_t, 5> hints{kMwmHintsFunctions | kMwmHintsDecorations, kMwmFuncMove | kMwmFuncClose,
                                        0, 0, 0};
    xcb_change_property(x->connection(), XCB_PROP_MODE_REPLACE, wid, motif, motif, 32,
                        static_cast<uint32_t>(hints.size()), hints.data());
    xcb_flush(x->connection());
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
    unminimise(window);
    if (X11Session *x = X11Session::instance())
        activate(*x, window);
    else
        window->activateWindow();
}

bool isMinimised(QWidget *window)
{
    if (window->isMinimized())
        return true;
    const X11Session *x = X11Session::instance();
    return x && window->isVisible() && isIconic(*x, window);
}

void bringBackIfMinimised(QWidget *window)
{
    if (isMinimised(window))
        unminimise(window);
}

bool compositorMoves()
{
    return QGuiApplication::platformName().startsWith(u"wayland");
}

void startCompositorMove(QWidget *window)
{
    if (QWindow *handle = window->windowHandle(); handle && compositorMoves())
        handle->startSystemMove();
}

void requestFrameExtents(QWidget *window)
{
    const X11Session *x = X11Session::instance();
    if (!x)
        return;
    sendToRoot(*x, static_cast<xcb_window_t>(window->winId()), x->atom(Atom::NetRequestFrameExtents), {0, 0, 0, 0, 0});
    xcb_flush(x->connection());
}

QMargins frameExtents(QWidget *window)
{
    const X11Session *x = X11Session::instance();
    if (!x)
        return {};
    // left, right, top, bottom
    const std::vector<uint32_t> values = readProperty(x->connection(), static_cast<xcb_window_t>(window->winId()),
                                                      x->atom(Atom::NetFrameExtents), XCB_ATOM_CARDINAL);
    if (values.size() < 4)
        return {};
    const auto px = [](uint32_t value) { return static_cast<int>(std::min<uint32_t>(value, 0x7FFF)); };
    return {px(values[0]), px(values[2]), px(values[1]), px(values[3])};
}

bool windowManagerPlacesWindows()
{
    // wlroots' X window manager, which sway runs.
    const X11Session *x = X11Session::instance();
    return x && windowManagerName(*x) == "wlroots wm";
}

bool pointerButtonHeld()
{
    const X11Session *x = X11Session::instance();
    if (!x)
        return false;
    const auto reply =
        ownReply(xcb_query_pointer_reply(x->connection(), xcb_query_pointer(x->connection(), x->root()), nullptr));
    constexpr uint16_t kButtons = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3;
    return reply && (reply->mask & kButtons) != 0;
}

std::optional<QPoint> windowPosition(QWidget *window)
{
    const X11Session *x = X11Session::instance();
    if (!x)
        return std::nullopt;
    const xcb_translate_coordinates_cookie_t cookie =
        xcb_translate_coordinates(x->connection(), static_cast<xcb_window_t>(window->winId()), x->root(), 0, 0);
    const auto reply = ownReply(xcb_translate_coordinates_reply(x->connection(), cookie, nullptr));
    if (!reply)
        return std::nullopt;
    return QPoint(reply->dst_x, reply->dst_y);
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

} // namespace Desktop
