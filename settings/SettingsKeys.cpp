/*
 * Converts between the stored texts and typed values. Numeric texts pass one strict grammar check,
 * become a finite double and are then rounded and range-checked for the integer type; colours and
 * styles build on those integers. A text that fails gives an empty optional, not a substitute
 * value, so SettingsStore::read can fall back to the key's default. The writers give plain decimal
 * texts that the readers accept.
 */
#include "settings/SettingsKeys.h"

#include <cfloat>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace Settings {

namespace {

constexpr QStringView kTrue = u"True";
constexpr QStringView kFalse = u"False";
constexpr qint64 kFontSizeScale = 10000; // four decimals
constexpr qint32 kMaxColorValue = 0xFFFFFF;

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Plain decimal notation: an optional sign, digits with an optional point,
// an optional exponent. Hexadecimal, group separators and words are not numbers.
bool isDecimalNumber(QStringView text)
{
    qsizetype i = 0;
    const auto skipSign = [&] {
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ++i;
    };
    const auto skipDigits = [&] {
        const qsizetype start = i;
        while (i < text.size() && isAsciiDigit(text[i]))
            ++i;
        return i - start;
    };

    skipSign();
    qsizetype mantissaDigits = skipDigits();
    if (i < text.size() && text[i] == u'.') {
        ++i;
        mantissaDigits += skipDigits();
    }
    // Digits on either side of the point are enough: ".5" and "5." pass, while "", "+" and "."
    // stop here.
    if (mantissaDigits == 0)
        return false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        skipSign();
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (skipDigits() == 0)
            return false;
    }
    return i == text.size();
}

std::optional<double> toNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!isDecimalNumber(trimmed))
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A fractional part rounds to the nearest integer, halves away from zero.
template <typename Int>
std::optional<Int> toInteger(const QString &text)
{
    const std::optional<double> number = toNumber(text);
    if (!number)
        return std::nullopt;
    const double rounded = std::round(*number);
    // The check comes after rounding and before the cast, because casting a double outside the
    // target's range is undefined. For qint16, "32767.4" rounds to 32767 and passes; "32767.5"
    // rounds to 32768 and is refused.
    if (rounded < std::numeric_limits<Int>::min() || rounded > std::numeric_limits<Int>::max())
        return std::nullopt;
    return static_cast<Int>(rounded);
}

// A classic style, 0 or 1, as one of its two Qt values.
template <typename Style>
std::optional<Style> styleOf(const QString &text, Style zero, Style one)
{
    const std::optional<qint16> value = Text::toInt16(text);
    // An empty optional equals neither 0 nor 1, so unreadable text falls through to nullopt along
    // with other numbers.
    if (value == 0)
        return zero;
    if (value == 1)
        return one;
    return std::nullopt;
}

} // namespace

QString startupPictureDefault(const QString &programFolder)
{
    return programFolder + u'/' + kStartupPictureName.toString();
}

QString cancelPictureDefault(const QString &programFolder)
{
    return programFolder + u'/' + kCancelPictureName.toString();
}

namespace Text {

QString fromInt(qint64 value)
{
    return QString::number(value);
}

QString fromBool(bool value)
{
    return (value ? kTrue : kFalse).toString();
}

QString fromSingle(double value)
{
    // Adding 0.0 turns the -0.0 that std::round gives for -0.4 into "0", not "-0".
    return QString::number(std::round(value) + 0.0, 'f', 0);
}

QString fromFontSize(double points)
{
    // Works in whole ten-thousandths, so no binary fraction reaches the text: 11.25 becomes
    // 112500, which splits into 11 and 2500.
    const qint64 scaled = std::llround(points * kFontSizeScale);
    const qint64 magnitude = scaled < 0 ? -scaled : scaled;
    QString text = QString::number(magnitude / kFontSizeScale);
    if (const qint64 fraction = magnitude % kFontSizeScale; fraction != 0) {
        // Padding restores the leading zeros that the remainder loses: 20.05 leaves 500, which
        // becomes "0500" and then "05". Without it the text would read 20.5.
        QString decimals = QString::number(fraction).rightJustified(4, u'0');
        while (decimals.endsWith(u'0'))
            decimals.chop(1);
        text += u'.' + decimals;
    }
    // The sign is added last because the whole part of -0.5 is 0 and cannot carry it. A value that
    // rounds to zero gets none.
    if (scaled < 0)
        text.prepend(u'-');
    return text;
}

std::optional<qint16> toInt16(const QString &text)
{
    return toInteger<qint16>(text);
}

std::optional<qint32> toInt32(const QString &text)
{
    return toInteger<qint32>(text);
}

std::optional<EdgeTwips> toEdge(const QString &text)
{
    constexpr qint32 top = std::numeric_limits<qint32>::max();
    const QString trimmed = text.trimmed();
    // A failed conversion alone does not tell words from large numbers, so the grammar is checked
    // again below: "3000000000" gives 2147483647, while "-3000000000" and "abc" give nothing.
    if (const std::optional<qint32> value = toInt32(trimmed))
        return EdgeTwips{*value};
    // Beyond the range, or beyond even a double's ("1e400"): above it, the top.
    if (!isDecimalNumber(trimmed) || trimmed.startsWith(u'-'))
        return std::nullopt;
    return EdgeTwips{top};
}

std::optional<double> toSingle(const QString &text)
{
    const std::optional<double> number = toNumber(text);
    // The limit is that of a float, though the value stays a double: "1e39" is refused.
    if (!number || std::fabs(*number) > FLT_MAX)
        return std::nullopt;
    return number;
}

std::optional<bool> toBool(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(kTrue, Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(kFalse, Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

QString fromColor(const QColor &color)
{
    // Alpha is not stored. Red 128, green 255 and blue 128 give 128 + 65280 + 8388608 = 8454016.
    return fromInt(qint64{color.red()} | qint64{color.green()} << 8 | qint64{color.blue()} << 16);
}

std::optional<QColor> toColor(const QString &text)
{
    const std::optional<qint32> value = toInt32(text);
    // The bounds keep the value to 24 bits, so the masks below lose nothing.
    if (!value || *value < 0 || *value > kMaxColorValue)
        return std::nullopt;
    return QColor(*value & 0xFF, (*value >> 8) & 0xFF, (*value >> 16) & 0xFF);
}

QString fromBackStyle(Qt::BGMode style)
{
    return fromInt(style == Qt::OpaqueMode ? 1 : 0);
}

std::optional<Qt::BGMode> toBackStyle(const QString &text)
{
    return styleOf(text, Qt::TransparentMode, Qt::OpaqueMode);
}

QString fromBorderStyle(QFrame::Shape style)
{
    return fromInt(style == QFrame::NoFrame ? 0 : 1);
}

std::optional<QFrame::Shape> toBorderStyle(const QString &text)
{
    return styleOf(text, QFrame::NoFrame, QFrame::Box);
}

} // namespace Text

} // namespace Settings
