#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

// Window-manager services for the clock window.
namespace Desktop {

// Keeps the window out of taskbars and pagers, shows it on every workspace
// and offers the window manager moving and closing only. Call after winId()
// and before the window is first shown.
void prepareDesktopClock(QWidget *window);

// Makes the window a utility window that offers the window manager moving
// and closing only: no minimise, maximise or resize. Qt rewrites these hints
// whenever the window's flags change, so call it again after each change.
void setMoveOnly(QWidget *window);

// Toggles always-on-top on the existing native window, without moving,
// resizing or recreating it.
void setStaysOnTop(QWidget *window, bool onTop);

// Shows the window, also when the window manager has minimised it, on the
// current workspace, in front of the others and with the focus.
void raiseAndActivate(QWidget *window);

// The bounding rectangle of all screens, in pixels.
[[nodiscard]] QRect desktopRect();

// The geometry of each screen, in pixels.
[[nodiscard]] QList<QRect> screenRects();

// The folder that holds the executable.
[[nodiscard]] QString programFolder();

} // namespace Desktop
