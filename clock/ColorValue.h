#pragma once

#include <QColor>

// Colour values are stored as 0x00BBGGRR, red in the low byte.
namespace ColorValue {

[[nodiscard]] inline QColor toQColor(quint32 value)
{
    return QColor(static_cast<int>(value & 0xFFU), static_cast<int>((value >> 8) & 0xFFU),
                  static_cast<int>((value >> 16) & 0xFFU));
}

[[nodiscard]] inline quint32 fromQColor(const QColor &color)
{
    return static_cast<quint32>(color.red()) | (static_cast<quint32>(color.green()) << 8) |
           (static_cast<quint32>(color.blue()) << 16);
}

} // namespace ColorValue
