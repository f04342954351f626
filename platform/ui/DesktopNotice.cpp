/*
 * Posts a notification over the session bus and falls back to a modeless warning box. The box can
 * come from two places: straight away when there is no bus connection, or later from the watcher's
 * handler when the reply is an error, which includes no reply within kServerAnswerMs. A successful
 * reply leads to nothing further.
 */
#include "platform/ui/DesktopNotice.h"

#include "platform/ui/MessageBox.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace DesktopNotice {

namespace {

void showBox(QWidget *parent, const QString &summary, const QString &body)
{
    MessageBox::showModeless(parent, summary + u'\n' + body, QMessageBox::Warning, u"ピコラ"_s);
}

} // namespace

void show(QWidget *parent, const QString &summary, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        showBox(parent, summary, body);
        return;
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(
        u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s, u"org.freedesktop.Notifications"_s,
        u"Notify"_s);
    // Critical: a server keeps it until the user has seen it.
    const QVariantMap hints{{u"urgency"_s, QVariant::fromValue(uchar{2})}};
    // Order and types must match Notify's signature: uint{0} replaces no earlier notification, and
    // -1 leaves the display time to the server.
    notify << u"ピコラ"_s << uint{0} << u"pikora"_s << summary << body << QStringList() << hints << -1;
    // Asked without waiting: the interface goes on while the server answers.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify, kServerAnswerMs), parent);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [owner = QPointer<QWidget>(parent), summary, body](QDBusPendingCallWatcher *call) {
                         // Without this, each finished call would leave its watcher behind until
                         // parent is destroyed.
                         call->deleteLater();
                         if (QDBusPendingReply<uint>(*call).isError() && owner)
                             showBox(owner, summary, body);
                     });
}

} // namespace DesktopNotice
