/*
 * Talks to the X server through Qt's own xcb connection to set taskbar state, and wraps a few Qt
 * window and screen calls. Each atom is looked up by a blocking round trip. Without an X11
 * connection the taskbar step does nothing, while the other functions still work through Qt.
 */
#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <vector>

namespace {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
    // Waits for the server. The 0 passed above lets it create a missing atom, so XCB_ATOM_NONE
    // means the request itself failed.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply); // NOLINT(cppcoreguidelines-no-malloc): xcb replies are malloc'ed
    return atom;
}

} // namespace

namespace Desktop {

void setSkipTaskbar(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const xcb_atom_t wmState = internAtom(connection, "_NET_WM_STATE");
    if (wmState == XCB_ATOM_NONE)
        return;
    const auto wid = static_cast<xcb_window_t>(window->winId());
    // Added to the states already asked for (always on top), not instead of them.
    std::vector<xcb_atom_t> states;
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, wid, wmState, XCB_ATOM_ATOM, 0, 64);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes give 12 / 4 = 3 atoms, and an unset property gives
        // none. The atoms are copied because they lie inside the reply freed next.
        states.assign(atoms, atoms + xcb_get_property_value_length(reply) / sizeof(xcb_atom_t));
        free(reply); // NOLINT(cppcoreguidelines-no-malloc): xcb replies are malloc'ed
    }
    for (const char *name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t atom = internAtom(connection, name);
        // A state already listed is not added again, so repeated calls leave the list as it is.
        if (std::find(states.begin(), states.end(), atom) == states.end())
            states.push_back(atom);
    }
    // Replaces the whole property, hence the reading above; 32 is the bits per item.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, wid, wmState, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
    // xcb buffers requests; without the flush the change could wait unsent.
    xcb_flush(connection);
}

void setStaysOnTop(QWidget *window, bool onTop)
{
    // Acts on the QWindow because QWidget::setWindowFlags would hide the window. Before the native
    // window exists there is no handle, and the call has no effect.
    if (QWindow *handle = window->windowHandle())
        handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

void raiseAndActivate(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

QRect desktopRect()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect();
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace Desktop
