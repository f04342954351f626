#include "platform/tray/TrayIcon.h"

#include "platform/x11/X11Session.h"
#include "platform/x11/XcbReply.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// How long a right press waits at most for Qt to take in a change of the
// focus (its xcb platform first waits a while for a FocusIn that may follow;
// a tenth of a second or so here).
constexpr int kFocusSettleMs = 1000;

// Qt tells that its window lost the focus only once no FocusIn has followed
// for a moment, and then closes every open popup: a menu opened meanwhile,
// just after the clock was minimised, would close at once. True while the X
// focus is no longer on the window Qt has it on.
bool focusChangePending()
{
    const X11Session *x = X11Session::instance();
    const QWindow *focus = QGuiApplication::focusWindow();
    if (!x || !focus)
        return false;
    const auto reply =
        ownReply(xcb_get_input_focus_reply(x->connection(), xcb_get_input_focus(x->connection()), nullptr));
    if (!reply)
        return false;
    const bool pending = reply->focus != static_cast<xcb_window_t>(focus->winId());
    return pending;
}

// Qt hosts its tray icon over D-Bus, as a StatusNotifierItem, when a watcher
// with a registered host is on the session bus at the icon's creation; the
// same test tells which kind of host is in use.
bool statusNotifierHostRegistered()
{
    const QString watcher = u"org.kde.StatusNotifierWatcher"_s;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcher))
        return false;
    QDBusInterface host(watcher, u"/StatusNotifierWatcher"_s, watcher, bus);
    return host.isValid() && host.property("IsStatusNotifierHostRegistered").toBool();
}

} // namespace

TrayIcon::TrayIcon(QObject *parent) : QObject(parent) {}

TrayIcon::~TrayIcon() = default;

void TrayIcon::add(const QIcon &icon, const QString &tip, QMenu *menu)
{
    if (m_icon)
        return;
    const bool statusNotifierHost = statusNotifierHostRegistered();
    // Without such a host Qt docks its icon into an XEmbed tray, which only
    // an X display has.
    if (!statusNotifierHost && QGuiApplication::platformName() != u"xcb")
        return;
    m_hostShowsMenu = menu && statusNotifierHost;
    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    m_icon->setToolTip(tip);
    // On an XEmbed host Qt would open a context menu by itself at the pointer.
    if (m_hostShowsMenu) {
        m_icon->setContextMenu(menu);
        // The host opens the menu on a click of the user's in its own window.
        connect(menu, &QMenu::aboutToShow, this, &TrayIcon::hostActed);
    }
    // Queued: the handler may open a menu whose command removes this very
    // icon, which must not happen inside the icon's own event handling.
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this, statusNotifierHost](QSystemTrayIcon::ActivationReason reason) {
        if (statusNotifierHost)
            hostActed();
        if (reason == QSystemTrayIcon::Unknown || (reason == QSystemTrayIcon::Context && m_hostShowsMenu))
            return;
        if (reason == QSystemTrayIcon::Context && focusChangePending())
            activateWhenFocusSettled(reason, QCursor::pos());
        else
            emit activated(reason, QCursor::pos());
    }, Qt::QueuedConnection);
    m_icon->show();
}

void TrayIcon::activateWhenFocusSettled(QSystemTrayIcon::ActivationReason reason, QPoint pos)
{
    // Whichever comes first: Qt's change of the focus window, or the bound.
    auto *bound = new QTimer(this);
    bound->setSingleShot(true);
    const auto done = std::make_shared<bool>(false);
    const auto fire = [this, bound, done, reason, pos] {
        if (std::exchange(*done, true))
            return;
        bound->stop();
        bound->deleteLater();
        emit activated(reason, pos);
    };
    // Queued: the popup must not open inside Qt's handling of the change.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, bound, fire, Qt::QueuedConnection);
    connect(bound, &QTimer::timeout, this, fire);
    bound->start(kFocusSettleMs);
}

void TrayIcon::hostActed()
{
    // What follows comes from the user's action in the host's window, not
    // from input the program received.
    if (X11Session *x = X11Session::instance())
        x->hostRequested();
}

void TrayIcon::remove()
{
    if (!m_icon)
        return;
    m_icon->hide();
    m_icon.reset();
}
