#include "platform/desktop/TrayIcon.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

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
    m_hostShowsMenu = menu && statusNotifierHostRegistered();
    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    m_icon->setToolTip(tip);
    // On an XEmbed host Qt would open a context menu by itself at the pointer.
    if (m_hostShowsMenu)
        m_icon->setContextMenu(menu);
    // Queued: the handler may open a menu whose command removes this very
    // icon, which must not happen inside the icon's own event handling.
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Unknown || (reason == QSystemTrayIcon::Context && m_hostShowsMenu))
            return;
        emit activated(reason, QCursor::pos());
    }, Qt::QueuedConnection);
    m_icon->show();
}

void TrayIcon::remove()
{
    if (!m_icon)
        return;
    m_icon->hide();
    m_icon.reset();
}
