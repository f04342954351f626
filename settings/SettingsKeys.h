#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <QStringView>

#include <limits>
#include <optional>
#include <type_traits>

// Every section and key of the settings entry, with the type its text is
// read as, the default text used when it is absent, and the range of values
// that the clock can apply. Nothing else in the program spells a key.
namespace Settings {

// Where a key is stored, and the text it reads as when absent.
struct KeyId {
    QStringView section;
    QStringView name;
    QStringView defaultText;
};

// The accepted values of a numeric key, both bounds included.
template <typename T>
struct Range {
    T min;
    T max;
};

// A window edge in twips, stored as a 32-bit integer. A number above that
// range reads as its top: an edge that far beyond the desktop is beyond it
// all the same, and the edge rule of the start-up brings it back. Below the
// range it does not convert.
struct EdgeTwips {
    qint32 twips = 0;
    friend constexpr auto operator<=>(EdgeTwips, EdgeTwips) = default;
};

// Numeric keys and edges may carry a range; text and Boolean keys take any
// value that converts.
template <typename T>
concept Ranged = (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || std::is_same_v<T, EdgeTwips>;

// A key whose stored text reads as a T: QString (taken unchanged), qint16,
// qint32, EdgeTwips, bool ("True" / "False"), FontPoints, or a colour or label style
// stored as its classic number (QColor, Qt::BGMode, QFrame::Shape).
template <typename T>
struct Key : KeyId {
    using Value = T;
    constexpr Key(QStringView section, QStringView name, QStringView defaultText)
        : KeyId{section, name, defaultText}
    {
    }
    [[nodiscard]] constexpr bool accepts(const T &) const { return true; }
};

template <Ranged T>
struct Key<T> : KeyId {
    using Value = T;
    constexpr Key(QStringView section, QStringView name, QStringView defaultText,
                  std::optional<Range<T>> range = std::nullopt)
        : KeyId{section, name, defaultText}, range(range)
    {
    }
    [[nodiscard]] constexpr bool accepts(const T &value) const
    {
        return !range || (value >= range->min && value <= range->max);
    }

    std::optional<Range<T>> range; // nothing: every value that converts
};

// A font size in points: fixed point, at most four decimals.
using FontPoints = double;

// Conversions between values and stored texts.
namespace Text {
[[nodiscard]] QString fromInt(qint64 value);
[[nodiscard]] QString fromBool(bool value);
// Geometry in twips: whole numbers without a decimal point.
[[nodiscard]] QString fromSingle(double value);
// Four decimals at most, no trailing zeros: "20", "11.25".
[[nodiscard]] QString fromFontSize(double points);

[[nodiscard]] std::optional<qint16> toInt16(const QString &text);
[[nodiscard]] std::optional<qint32> toInt32(const QString &text);
[[nodiscard]] std::optional<EdgeTwips> toEdge(const QString &text);
[[nodiscard]] std::optional<double> toSingle(const QString &text);
[[nodiscard]] std::optional<bool> toBool(const QString &text);

// The classic numbers of the look, here and nowhere else in the program.
// A colour is stored as 0x00BBGGRR, red in the low byte, 0 to 16777215.
[[nodiscard]] QString fromColor(const QColor &color);
[[nodiscard]] std::optional<QColor> toColor(const QString &text);
// A label's background style: 0 transparent, 1 opaque.
[[nodiscard]] QString fromBackStyle(Qt::BGMode style);
[[nodiscard]] std::optional<Qt::BGMode> toBackStyle(const QString &text);
// A label's border style: 0 none, 1 a single line (any frame shape).
[[nodiscard]] QString fromBorderStyle(QFrame::Shape style);
[[nodiscard]] std::optional<QFrame::Shape> toBorderStyle(const QString &text);

// The conversion of a key's value type.
template <typename T>
[[nodiscard]] std::optional<T> to(const QString &text)
{
    if constexpr (std::is_same_v<T, QString>)
        return text;
    else if constexpr (std::is_same_v<T, qint16>)
        return toInt16(text);
    else if constexpr (std::is_same_v<T, qint32>)
        return toInt32(text);
    else if constexpr (std::is_same_v<T, EdgeTwips>)
        return toEdge(text);
    else if constexpr (std::is_same_v<T, bool>)
        return toBool(text);
    else if constexpr (std::is_same_v<T, QColor>)
        return toColor(text);
    else if constexpr (std::is_same_v<T, Qt::BGMode>)
        return toBackStyle(text);
    else if constexpr (std::is_same_v<T, QFrame::Shape>)
        return toBorderStyle(text);
    else {
        static_assert(std::is_same_v<T, FontPoints>, "a key's type has a conversion");
        return toSingle(text);
    }
}

// The stored text of a key's value.
template <typename T>
[[nodiscard]] QString from(const T &value)
{
    if constexpr (std::is_same_v<T, QString>)
        return value;
    else if constexpr (std::is_same_v<T, bool>)
        return fromBool(value);
    else if constexpr (std::is_same_v<T, EdgeTwips>)
        return fromInt(value.twips);
    else if constexpr (std::is_same_v<T, FontPoints>)
        return fromFontSize(value);
    else if constexpr (std::is_same_v<T, QColor>)
        return fromColor(value);
    else if constexpr (std::is_same_v<T, Qt::BGMode>)
        return fromBackStyle(value);
    else if constexpr (std::is_same_v<T, QFrame::Shape>)
        return fromBorderStyle(value);
    else {
        static_assert(std::is_same_v<T, qint16> || std::is_same_v<T, qint32>, "a key's type has a conversion");
        return fromInt(value);
    }
}
} // namespace Text

// The key's default value. Every default text converts; the fallback only
// keeps the type total.
template <typename T>
[[nodiscard]] T defaultValue(const Key<T> &key)
{
    return Text::to<T>(key.defaultText.toString()).value_or(T{});
}

namespace Ranges {
inline constexpr qint32 kMaxPositionTwips = 32767 * 15; // 32767 px
// From -32767 px up: what lies beyond the desktop's far edge is brought back
// by the start-up, whatever its size.
inline constexpr Range<EdgeTwips> kPositionTwips{{-kMaxPositionTwips}, {std::numeric_limits<qint32>::max()}};
inline constexpr Range<qint32> kSizeTwips{15, 32767 * 15}; // 1 to 32767 px
inline constexpr Range<FontPoints> kFontSize{1, 500};
} // namespace Ranges

namespace Keys {

inline constexpr Key<QString> AlarmTime{u"Alarm", u"Time", u"0"};
inline constexpr Key<QString> AlarmFileName{u"Alarm", u"FileName", u""};
inline constexpr Key<qint16> AlarmSwitch{u"Alarm", u"AlmSwitch", u"0"};

inline constexpr Key<EdgeTwips> Left{u"DspPoint", u"Left", u"0", Ranges::kPositionTwips};
inline constexpr Key<EdgeTwips> Top{u"DspPoint", u"Top", u"0", Ranges::kPositionTwips};
inline constexpr Key<qint32> Height{u"DspPoint", u"Height", u"1740", Ranges::kSizeTwips};
inline constexpr Key<qint32> Width{u"DspPoint", u"Width", u"4125", Ranges::kSizeTwips};
inline constexpr Key<bool> Temae{u"DspPoint", u"Temae", u"False"};

inline constexpr Key<QColor> FormBackColor{u"DspColor", u"FormBackColor", u"8454016"};
inline constexpr Key<QColor> Label1BackColor{u"DspColor", u"Label1BackColor", u"0"};
inline constexpr Key<QColor> Label1ForeColor{u"DspColor", u"Label1ForeColor", u"16711935"};
inline constexpr Key<QColor> Label2BackColor{u"DspColor", u"Label2BackColor", u"0"};
inline constexpr Key<QColor> Label2ForeColor{u"DspColor", u"Label2ForeColor", u"16711935"};

inline constexpr Key<bool> TFontBold{u"TFont", u"Bold", u"False"};
inline constexpr Key<bool> TFontItalic{u"TFont", u"Italic", u"True"};
inline constexpr Key<FontPoints> TFontSize{u"TFont", u"FontSize", u"20", Ranges::kFontSize};
inline constexpr Key<QString> TFontName{u"TFont", u"FontName", u"ＭＳ ゴシック"};

inline constexpr Key<bool> YFontBold{u"YFont", u"Bold", u"False"};
inline constexpr Key<bool> YFontItalic{u"YFont", u"Italic", u"False"};
inline constexpr Key<FontPoints> YFontSize{u"YFont", u"FontSize", u"20", Ranges::kFontSize};
inline constexpr Key<QString> YFontName{u"YFont", u"FontName", u"ＭＳ ゴシック"};

inline constexpr Key<Qt::BGMode> Label1BackStyle{u"form", u"BackStyle", u"1"};
inline constexpr Key<QFrame::Shape> Label1BorderStyle{u"form", u"BorderStyle", u"1"};
inline constexpr Key<Qt::BGMode> Label2BackStyle{u"youbi", u"BackStyle", u"1"};
inline constexpr Key<QFrame::Shape> Label2BorderStyle{u"youbi", u"BorderStyle", u"1"};

// The default depends on the program folder: see startupPictureDefault().
inline constexpr Key<QString> Pic{u"Form", u"Pic", u""};
} // namespace Keys

// The picture that start-up looks for when nothing is stored, and the one the
// picture dialog's cancel falls back to.
inline constexpr QStringView kStartupPictureName = u"SAMPLE.jpg";
inline constexpr QStringView kCancelPictureName = u"sample.bmp";
[[nodiscard]] QString startupPictureDefault(const QString &programFolder);
[[nodiscard]] QString cancelPictureDefault(const QString &programFolder);

} // namespace Settings
