#pragma once

#include <QPoint>
#include <Qt>

// Button state of a pointer event: 1 left, 2 right, 4 middle.
namespace ButtonState {
inline constexpr int kLeft = 1;
inline constexpr int kRight = 2;
inline constexpr int kMiddle = 4;

[[nodiscard]] int fromQt(Qt::MouseButtons buttons);
} // namespace ButtonState

// Moving the title-less window with the pointer: the anchor is the pointer's
// screen position at the press or at the last step.
struct WindowDrag {
    qint32 DragAnchorX = 0;
    qint32 DragAnchorY = 0;

    void anchorAt(QPoint pointer);

    // The pointer's displacement in pixels since the anchor, which moves to
    // the pointer. Kept in 32 bits: a long fast move never wraps.
    [[nodiscard]] QPoint step(QPoint pointer);
};
