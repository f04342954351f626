#pragma once

#include <QPushButton>

// The date button, Command1. Its presses are its own, as the size buttons'
// are: whatever the mouse button and wherever it is released, none of its
// mouse events reaches the window beneath, so it never drags the clock, opens
// the menu or stores the snapshot.
class DateButton final : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
