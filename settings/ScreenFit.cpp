/*
 * Moves a window that straddles screens, or lies in a gap between them, onto one of them. An early
 * test returns windows that need no move; a pass over the screens then picks a target, and
 * nearestOn clamps the corner to it.
 */
#include "settings/ScreenFit.h"

#include <algorithm>
#include <limits>

namespace {

qint64 area(const QRect &rect)
{
    return rect.isEmpty() ? 0 : qint64{rect.width()} * rect.height();
}

// The nearest top-left corner that puts the window wholly on the screen; a
// window larger than the screen keeps to its top-left.
QPoint nearestOn(const QRect &screen, const QRect &window)
{
    // The outer max wins when the window is wider than the screen. With screen x from 0 to 1919, a
    // window 300 wide at 1800 gives min(1800, 1620), so 1620.
    const int x = std::max(screen.left(), std::min(window.x(), screen.x() + screen.width() - window.width()));
    const int y = std::max(screen.top(), std::min(window.y(), screen.y() + screen.height() - window.height()));
    return {x, y};
}

qint64 squaredDistance(QPoint a, QPoint b)
{
    const qint64 dx = qint64{a.x()} - b.x();
    const qint64 dy = qint64{a.y()} - b.y();
    return dx * dx + dy * dy;
}

} // namespace

QPoint fittedOnScreens(const QRect &window, const QList<QRect> &screens)
{
    QRect bounds;
    for (const QRect &screen : screens)
        bounds |= screen;
    const bool onOneScreen =
            std::any_of(screens.cbegin(), screens.cend(), [&](const QRect &s) { return s.contains(window); });
    if (screens.size() < 2 || onOneScreen || !bounds.contains(window))
        return window.topLeft();

    const QRect *best = nullptr;
    qint64 bestOverlap = 0;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QRect &screen : screens) {
        const qint64 overlap = area(screen & window);
        const qint64 distance = squaredDistance(nearestOn(screen, window), window.topLeft());
        // Distance decides only while no screen overlaps; of equal overlaps the earlier screen in
        // the list stays.
        if (overlap > bestOverlap || (overlap == bestOverlap && bestOverlap == 0 && distance < bestDistance)) {
            best = &screen;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return best ? nearestOn(*best, window) : window.topLeft();
}
