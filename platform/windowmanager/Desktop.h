#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>

#include <optional>

class QWidget;

// Window-manager services for the clock window.
namespace Desktop {

// Keeps the window out of taskbars and pagers, shows it on every workspace
// and offers the window manager moving and closing only; its first map
// carries the launch's startup notification and brings it above the focused
// window, as focus-stealing prevention allows a newly started program. Call
// after winId() and before the window is first shown.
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

// A minimised window is shown again and raised, without asking for the
// focus (openbox and xfwm4 give it the focus all the same): the window a
// command opens over it takes that.
void bringBackIfMinimised(QWidget *window);

// Asks the window manager for the extents of the frame it will put around
// the window (_NET_REQUEST_FRAME_EXTENTS); call before the window is first
// shown. The answer is a property that frameExtents() reads.
void requestFrameExtents(QWidget *window);

// The extents of the window manager's frame around the window, as the
// window manager reports them (_NET_FRAME_EXTENTS); none when it reports
// none.
[[nodiscard]] QMargins frameExtents(QWidget *window);

// The window manager puts X windows where it likes, and again after moves
// it was asked for (sway's XWayland centres floating windows): a place it
// gives the window is not one the user chose.
[[nodiscard]] bool windowManagerPlacesWindows();

// A pointer button is held down, as in a drag of the window manager's
// (a round trip to the X server); false where the window system does not tell.
[[nodiscard]] bool pointerButtonHeld();

// Where the window stands as the window system has it now (a round trip
// to the X server); none where the window system does not tell.
[[nodiscard]] std::optional<QPoint> windowPosition(QWidget *window);

// The bounding rectangle of all screens, in pixels.
[[nodiscard]] QRect desktopRect();

// The geometry of each screen, in pixels.
[[nodiscard]] QList<QRect> screenRects();

} // namespace Desktop
