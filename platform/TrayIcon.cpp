#include "platform/TrayIcon.h"

#include <QCursor>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(QObject *parent) : QObject(parent) {}

TrayIcon::~TrayIcon() = default;

void TrayIcon::add(const QIcon &icon, const QString &tip)
{
    if (m_icon)
        return;
    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    m_icon->setToolTip(tip);
    // Queued: the handler may open a menu whose command removes this very
    // icon, which must not happen inside the icon's own event handling.
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        int code = 0;
        switch (reason) {
        case QSystemTrayIcon::Trigger: code = kLeftDown; break;
        case QSystemTrayIcon::Context: code = kRightDown; break;
        case QSystemTrayIcon::DoubleClick: code = kLeftDoubleClick; break;
        case QSystemTrayIcon::MiddleClick: code = kMiddleDown; break;
        case QSystemTrayIcon::Unknown: return;
        }
        emit mouseEvent(code, QCursor::pos());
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

bool TrayIcon::isShown() const
{
    return m_icon != nullptr && m_icon->isVisible();
}
