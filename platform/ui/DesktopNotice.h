#pragma once

#include <QString>

class QWidget;

// Tells the user of something that went wrong while they did nothing (an
// alarm that cannot be heard): a notification of the desktop's notification
// server (org.freedesktop.Notifications on the session bus), or, where none
// answers, a message box that does not hold up the clock.
namespace DesktopNotice {

// How long the notification server has to answer before the box shows.
inline constexpr int kServerAnswerMs = 5000;

// Returns at once. The box, if it comes to that, belongs to parent; it is not
// shown once parent is gone.
void show(QWidget *parent, const QString &summary, const QString &body);

} // namespace DesktopNotice
