#include "app/window/FramePlacement.h"

bool FramePlacement::framedAtAskedPlace(QPoint wanted, QPoint reported, QMargins frame)
{
    const QPoint offset(frame.left(), frame.top());
    if (offset.isNull() || reported == wanted || reported - request(wanted) != offset)
        return false;
    // The first time the request goes again as it was: i3 frames the place
    // of the first map only and carries out later requests as they are.
    if (m_framedBefore)
        m_shift += offset;
    m_framedBefore = true;
    return true;
}
