#pragma once

#include <QRect>
#include <QString>

class QWidget;

// Window-manager services for the clock window.
namespace Desktop {

// Keeps the window out of taskbars and pagers. Call after winId() and before
// the window is first shown.
void setSkipTaskbar(QWidget *window);

// Toggles always-on-top on the existing native window, without moving,
// resizing or recreating it.
void setStaysOnTop(QWidget *window, bool onTop);

// Brings the window in front of the others and gives it the focus.
void raiseAndActivate(QWidget *window);

// The bounding rectangle of all screens, in pixels.
[[nodiscard]] QRect desktopRect();

// The folder that holds the executable.
[[nodiscard]] QString programFolder();

} // namespace Desktop
