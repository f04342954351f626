#pragma once

#include <QRect>
#include <QtGlobal>

// Control geometry of the dialogs is given in twips within the client area;
// each value converts to the nearest pixel (130 twips give 9 px).
namespace Twips {

inline constexpr double kPerPixel = 15.0;

[[nodiscard]] inline int toPixels(int twips)
{
    return qRound(twips / kPerPixel);
}

[[nodiscard]] inline QRect toPixels(int x, int y, int width, int height)
{
    return {toPixels(x), toPixels(y), toPixels(width), toPixels(height)};
}

} // namespace Twips
