#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;

// The notification-area icon. Its clicks are reported with the mouse message
// codes of the classic tray protocol so that the window decodes them itself.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    // The classic mouse message codes that the icon reports.
    enum class Message : int {
        LeftDown = 513,        // left button pressed
        LeftDoubleClick = 515, // left button double-clicked
        RightDown = 516,       // right button pressed
        MiddleDown = 519,      // middle button pressed
    };
    Q_ENUM(Message)

    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon with its tip; where the desktop has no tray the icon
    // docks when a tray host appears. A host that shows the icon's menu
    // itself (StatusNotifierItem, over D-Bus) gets `menu` and places it; its
    // right clicks are then not reported. Elsewhere the program opens its
    // own popup on Message::RightDown.
    void add(const QIcon &icon, const QString &tip, QMenu *menu);
    // Removes the icon; a second call, or one before add(), does nothing.
    void remove();

signals:
    // pos is the pointer in screen pixels.
    void mouseEvent(TrayIcon::Message code, QPoint pos);

private:
    static void hostActed();

    std::unique_ptr<QSystemTrayIcon> m_icon;
    bool m_hostShowsMenu = false;
};
