#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Every section and key of the settings entry, with the type its text is
// read as, the default text used when it is absent, and the range of values
// that the clock can apply. Nothing else in the program spells a key.
namespace Settings {

enum class Kind {
    Text,     // taken unchanged
    Int16,    // decimal text of a 16-bit integer
    Int32,    // decimal text of a 32-bit integer
    Bool,     // "True" / "False"
    FontSize, // fixed point, at most four decimals
};

struct Key {
    QStringView section;
    QStringView name;
    Kind kind;
    QStringView defaultText;
    double min = 0; // the accepted range of a converted value
    double max = 0;
};

namespace Range {
inline constexpr double kPositionTwips = 32767.0 * 15; // +-32767 px
inline constexpr double kMinSizeTwips = 15;            // 1 px
inline constexpr double kMaxSizeTwips = 32767.0 * 15;  // 32767 px
inline constexpr double kMaxColor = 16777215;
} // namespace Range

namespace Keys {

inline constexpr Key AlarmTime{u"Alarm", u"Time", Kind::Text, u"0"};
inline constexpr Key AlarmFileName{u"Alarm", u"FileName", Kind::Text, u""};
inline constexpr Key AlarmSwitch{u"Alarm", u"AlmSwitch", Kind::Int16, u"0", -32768, 32767};

inline constexpr Key Left{u"DspPoint", u"Left", Kind::Int32, u"0", -Range::kPositionTwips, Range::kPositionTwips};
inline constexpr Key Top{u"DspPoint", u"Top", Kind::Int32, u"0", -Range::kPositionTwips, Range::kPositionTwips};
inline constexpr Key Height{u"DspPoint", u"Height", Kind::Int32, u"1740", Range::kMinSizeTwips, Range::kMaxSizeTwips};
inline constexpr Key Width{u"DspPoint", u"Width", Kind::Int32, u"4125", Range::kMinSizeTwips, Range::kMaxSizeTwips};
inline constexpr Key Temae{u"DspPoint", u"Temae", Kind::Bool, u"False"};

inline constexpr Key FormBackColor{u"DspColor", u"FormBackColor", Kind::Int32, u"8454016", 0, Range::kMaxColor};
inline constexpr Key Label1BackColor{u"DspColor", u"Label1BackColor", Kind::Int32, u"0", 0, Range::kMaxColor};
inline constexpr Key Label1ForeColor{u"DspColor", u"Label1ForeColor", Kind::Int32, u"16711935", 0, Range::kMaxColor};
inline constexpr Key Label2BackColor{u"DspColor", u"Label2BackColor", Kind::Int32, u"0", 0, Range::kMaxColor};
inline constexpr Key Label2ForeColor{u"DspColor", u"Label2ForeColor", Kind::Int32, u"16711935", 0, Range::kMaxColor};

inline constexpr Key TFontBold{u"TFont", u"Bold", Kind::Bool, u"False"};
inline constexpr Key TFontItalic{u"TFont", u"Italic", Kind::Bool, u"True"};
inline constexpr Key TFontSize{u"TFont", u"FontSize", Kind::FontSize, u"20", 1, 500};
inline constexpr Key TFontName{u"TFont", u"FontName", Kind::Text, u"ＭＳ ゴシック"};

inline constexpr Key YFontBold{u"YFont", u"Bold", Kind::Bool, u"False"};
inline constexpr Key YFontItalic{u"YFont", u"Italic", Kind::Bool, u"False"};
inline constexpr Key YFontSize{u"YFont", u"FontSize", Kind::FontSize, u"20", 1, 500};
inline constexpr Key YFontName{u"YFont", u"FontName", Kind::Text, u"ＭＳ ゴシック"};

inline constexpr Key Label1BackStyle{u"form", u"BackStyle", Kind::Int16, u"1", 0, 1};
inline constexpr Key Label1BorderStyle{u"form", u"BorderStyle", Kind::Int16, u"1", 0, 1};
inline constexpr Key Label2BackStyle{u"youbi", u"BackStyle", Kind::Int16, u"1", 0, 1};
inline constexpr Key Label2BorderStyle{u"youbi", u"BorderStyle", Kind::Int16, u"1", 0, 1};

// The default depends on the program folder: see startupPictureDefault().
inline constexpr Key Pic{u"Form", u"Pic", Kind::Text, u""};
} // namespace Keys

// The picture that start-up looks for when nothing is stored, and the one the
// picture dialog's cancel falls back to.
inline constexpr QStringView kStartupPictureName = u"SAMPLE.jpg";
inline constexpr QStringView kCancelPictureName = u"sample.bmp";
[[nodiscard]] QString startupPictureDefault(const QString &programFolder);
[[nodiscard]] QString cancelPictureDefault(const QString &programFolder);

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
[[nodiscard]] std::optional<double> toSingle(const QString &text);
[[nodiscard]] std::optional<bool> toBool(const QString &text);
} // namespace Text

} // namespace Settings
