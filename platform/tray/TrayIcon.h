#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>

class QMenu;

// The notification-area icon. Its clicks are reported as Qt's activation
// reasons, which the window decodes itself: Trigger is the left press of the
// classic tray protocol (513, WM_LBUTTONDOWN), Context the right press (516,
// WM_RBUTTONDOWN); DoubleClick and MiddleClick have no classic code that the
// window acts on.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon with its tip; where the desktop has no tray the icon
    // docks when a tray host appears. A host that shows the icon's menu
    // itself (StatusNotifierItem, over D-Bus) gets `menu` and places it; its
    // right clicks are then not reported. Elsewhere the program opens its
    // own popup on Context.
    void add(const QIcon &icon, const QString &tip, QMenu *menu);
    // Removes the icon; a second call, or one before add(), does nothing.
    void remove();

signals:
    // pos is the pointer in screen pixels.
    void activated(QSystemTrayIcon::ActivationReason reason, QPoint pos);

private:
    static void hostActed();
    // Reports the click once Qt has taken in a change of the focus it has
    // not told yet.
    void activateWhenFocusSettled(QSystemTrayIcon::ActivationReason reason, QPoint pos);

    std::unique_ptr<QSystemTrayIcon> m_icon;
    bool m_hostShowsMenu = false;
};
