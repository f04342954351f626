/*
 * Reads Qt's global cursor position afresh on each call, caching nothing.
 */
#include "platform/ports/Pointer.h"

#include <QCursor>

QPoint CursorPointer::position() const
{
    return QCursor::pos();
}
