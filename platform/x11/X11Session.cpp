#include "platform/x11/X11Session.h"

#include "platform/x11/XcbReply.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QInputEvent>
#include <QWidget>

#include <cstring>
#include <utility>

namespace {

constexpr std::array<const char *, static_cast<std::size_t>(X11Session::Atom::Count)> kAtomNames = {
    "WM_STATE",
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "_NET_WM_STATE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_STATE_STICKY",
    "_NET_WM_DESKTOP",
    "_NET_CURRENT_DESKTOP",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_MOTIF_WM_HINTS",
    "_NET_SUPPORTED",
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_USER_TIME",
    "_NET_WM_USER_TIME_WINDOW",
    "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_PID",
    "_NET_WM_NAME",
    "_NET_WM_ICON_NAME",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_STARTUP_ID",
    "UTF8_STRING",
    "_PIKORA_SERVER_TIME",
};

// The value of a variable in the environment the process was started with:
// Qt takes DESKTOP_STARTUP_ID out of the environment when it connects to the
// display, before this session exists.
QByteArray startingEnvironment(const QByteArray &name)
{
    QFile file(QStringLiteral("/proc/self/environ"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray prefix = name + '=';
    for (const QByteArray &entry : file.readAll().split('\0')) {
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size());
    }
    return {};
}

QByteArray launchStartupId()
{
    QByteArray id = startingEnvironment("DESKTOP_STARTUP_ID");
    // A Wayland session's launcher may hand over its activation token alone;
    // its compositor knows it as the X launch's id too. Used up here, as Qt
    // uses up DESKTOP_STARTUP_ID: the programs the clock starts do not get it.
    if (id.isEmpty())
        id = qgetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    return id;
}

} // namespace

X11Session *X11Session::instance()
{
    QGuiApplication *app = qGuiApp;
    if (!app)
        return nullptr;
    if (auto *session = app->findChild<X11Session *>(QString(), Qt::FindDirectChildrenOnly))
        return session;
    auto *native = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!native || !native->connection())
        return nullptr;
    xcb_connection_t *connection = native->connection();
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (!screen.data)
        return nullptr;
    auto *session = new X11Session(connection, screen.data->root);
    session->setParent(app);
    app->installNativeEventFilter(session);
    app->installEventFilter(session);
    return session;
}

X11Session::X11Session(xcb_connection_t *connection, xcb_window_t root)
    : m_connection(connection), m_root(root), m_launchId(launchStartupId())
{
    // All requests first, then all replies: one round trip.
    std::array<xcb_intern_atom_cookie_t, kAtomNames.size()> cookies{};
    for (std::size_t i = 0; i < kAtomNames.size(); ++i)
        cookies.at(i) = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(kAtomNames.at(i))),
                                        kAtomNames.at(i));
    for (std::size_t i = 0; i < kAtomNames.size(); ++i) {
        if (const auto reply = ownReply(xcb_intern_atom_reply(connection, cookies.at(i), nullptr)))
            m_atoms.at(i) = reply->atom;
    }
}

void X11Session::hostRequested()
{
    m_source = Source::TrayRequest;
}

void X11Session::withServerTime(QWidget *window, std::function<void(xcb_timestamp_t)> done)
{
    const auto wid = static_cast<xcb_window_t>(window->winId());
    m_timeRequests.append({wid, window, std::move(done)});
    // An empty append changes nothing but makes the server report the time.
    const xcb_atom_t probe = atom(Atom::ServerTimeProbe);
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, wid, probe, XCB_ATOM_CARDINAL, 32, 0, nullptr);
    xcb_flush(m_connection);
}

void X11Session::whenMapped(QWidget *window, std::function<void()> done)
{
    m_mapRequests.append({static_cast<xcb_window_t>(window->winId()), window, std::move(done)});
}

bool X11Session::nativeEventFilter(const QByteArray &eventType, void *message, qintptr * /*result*/)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & ~0x80) {
    case XCB_MAP_NOTIFY:
        mapped(static_cast<const xcb_map_notify_event_t *>(message)->window);
        return false;
    case XCB_PROPERTY_NOTIFY:
        return timeReported(*static_cast<const xcb_property_notify_event_t *>(message));
    default:
        return false;
    }
}

void X11Session::mapped(xcb_window_t window)
{
    // Taken out first: a caller may ask again from its callback.
    QList<MapRequest> answered;
    for (qsizetype i = m_mapRequests.size() - 1; i >= 0; --i) {
        if (m_mapRequests.at(i).window == window)
            answered.prepend(m_mapRequests.takeAt(i));
    }
    for (const MapRequest &request : std::as_const(answered)) {
        if (request.widget)
            request.done();
    }
}

bool X11Session::timeReported(const xcb_property_notify_event_t &event)
{
    if (event.atom != atom(Atom::ServerTimeProbe))
        return false;
    // Taken out first: a caller may ask again from its callback.
    QList<TimeRequest> answered;
    for (qsizetype i = m_timeRequests.size() - 1; i >= 0; --i) {
        if (m_timeRequests.at(i).window == event.window)
            answered.prepend(m_timeRequests.takeAt(i));
    }
    for (const TimeRequest &request : std::as_const(answered)) {
        if (request.widget)
            request.done(event.time);
    }
    return true;
}

bool X11Session::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // On xcb an input event's time stamp is its X time.
        if (const auto stamp = static_cast<xcb_timestamp_t>(static_cast<QInputEvent *>(event)->timestamp())) {
            m_inputTime = stamp;
            m_source = Source::Application;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
