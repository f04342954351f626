/*
 * Reads the pointer's global position from Qt on each call.
 */
#include "platform/Pointer.h"

#include <QCursor>

QPoint CursorPointer::position() const
{
    return QCursor::pos();
}
