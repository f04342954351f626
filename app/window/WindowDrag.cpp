/*
 * Turns Qt's button flags into a bit sum, and pointer positions into steps from a moving anchor.
 */
#include "app/window/WindowDrag.h"

namespace ButtonState {

int fromQt(Qt::MouseButtons buttons)
{
    int state = 0;
    if (buttons & Qt::LeftButton)
        state |= kLeft;
    if (buttons & Qt::RightButton)
        state |= kRight;
    if (buttons & Qt::MiddleButton)
        state |= kMiddle;
    return state;
}

} // namespace ButtonState

void WindowDrag::anchorAt(QPoint pointer)
{
    DragAnchorX = pointer.x();
    DragAnchorY = pointer.y();
}

QPoint WindowDrag::step(QPoint pointer)
{
    const QPoint delta(pointer.x() - DragAnchorX, pointer.y() - DragAnchorY);
    // Moving the anchor keeps steps separate: from x 10, pointers at 13 and 18 give 3, then 5.
    anchorAt(pointer);
    return delta;
}
