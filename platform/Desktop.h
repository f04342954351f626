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

// Shows the window; where a window manager leaves its map request unhandled
// for a moment, reminds it until the window is mapped.
void showManaged(QWidget *window);

// Makes the window a utility window that offers the window manager moving
// and closing only: no minimise, maximise or resize. Qt rewrites these hints
// whenever the window's flags change, so call it again after each change.
void setMoveOnly(QWidget *window);

// Toggles always-on-top on the existing native window, without moving,
// resizing or recreating it.
void setStaysOnTop(QWidget *window, bool onTop);

// Shows the window, also when the window manager has minimised it, on the
// current workspace, in front of the others and with the focus. The request
// for the focus carries the time of the user's latest action, so that
// focus-stealing prevention honours it.
void raiseAndActivate(QWidget *window);

// Windows are moved by the compositor alone, never by their program
// (Wayland).
[[nodiscard]] bool compositorMoves();

// Where the compositor moves windows, hands the window to its interactive
// move, which follows the pointer while the button is held.
void startCompositorMove(QWidget *window);

// The window is minimised (also when Qt has not yet seen the window
// manager do it).
[[nodiscard]] bool isMinimised(QWidget *window);

// A minimised window is shown again and raised, without taking the focus:
// the window a command opens over it takes that.
void bringBackIfMinimised(QWidget *window);

// The bounding rectangle of all screens, in pixels.
[[nodiscard]] QRect desktopRect();

// The geometry of each screen, in pixels.
[[nodiscard]] QList<QRect> screenRects();

// The folder that holds the executable.
[[nodiscard]] QString programFolder();

} // namespace Desktop
