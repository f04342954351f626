#include "clock/DateButton.h"

#include <QMouseEvent>

// QAbstractButton ignores the presses of other buttons than the left one and
// the moves and the release off the button, and Qt then hands them to the
// window. A double click comes as a press.

void DateButton::mousePressEvent(QMouseEvent *event)
{
    QPushButton::mousePressEvent(event);
    event->accept();
}

void DateButton::mouseMoveEvent(QMouseEvent *event)
{
    QPushButton::mouseMoveEvent(event);
    event->accept();
}

void DateButton::mouseReleaseEvent(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
    event->accept();
}
