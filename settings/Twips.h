#pragma once

#include <QRect>
#include <QtGlobal>

// Twips: the unit of the window's stored position and size and of the
// controls' designed places, 15 to a pixel. A count of twips becomes pixels
// only through one of the two named rules.
class Twips {
public:
    static constexpr int kPerPixel = 15;

    constexpr Twips() = default;
    constexpr explicit Twips(double count) : m_count(count) {}

    [[nodiscard]] static constexpr Twips fromPixels(qint64 pixels) { return Twips(pixels * double(kPerPixel)); }

    [[nodiscard]] constexpr double count() const { return m_count; }

    // The window's position and size: the whole twips divided, truncated
    // toward zero (-20 twips give -1 px).
    [[nodiscard]] constexpr int toPixelsTruncated() const
    {
        return static_cast<int>(static_cast<qint64>(m_count) / kPerPixel);
    }

    // A control's designed place: the nearest pixel, halves away from zero
    // (130 twips give 9 px).
    [[nodiscard]] constexpr int toPixelsRounded() const { return qRound(m_count / kPerPixel); }

    [[nodiscard]] friend constexpr Twips operator+(Twips a, Twips b) { return Twips(a.m_count + b.m_count); }
    [[nodiscard]] friend constexpr Twips operator-(Twips a, Twips b) { return Twips(a.m_count - b.m_count); }

private:
    double m_count = 0;
};

// A control's designed place in twips within its window's client area.
struct TwipsRect {
    constexpr TwipsRect(Twips x, Twips y, Twips width, Twips height) : x(x), y(y), width(width), height(height) {}
    constexpr explicit TwipsRect(int x, int y, int width, int height)
        : TwipsRect(Twips(x), Twips(y), Twips(width), Twips(height))
    {
    }

    [[nodiscard]] constexpr QRect toPixelsRounded() const
    {
        return {x.toPixelsRounded(), y.toPixelsRounded(), width.toPixelsRounded(), height.toPixelsRounded()};
    }

    Twips x;
    Twips y;
    Twips width;
    Twips height;
};
