/*
 * Turns a typed time or date into one fixed spelling, or gives nothing when the text is neither.
 * normalize() folds full-width characters, trims the text and tries it as a time, then as a date
 * with an optional time. Both attempts share one time pattern and timeFrom(), which checks the
 * numbers that the pattern lets through.
 */
#include "platform/DateTimeText.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

using namespace Qt::StringLiterals;

namespace DateTimeText {

namespace {

// The full-width forms that a Japanese input method types for these characters.
QString halfWidth(const QString &text)
{
    QString folded = text;
    for (QChar &c : folded) {
        const char16_t u = c.unicode();
        // The full-width digits are consecutive, so the distance from zero carries over: ３ is 3
        // past ０ and becomes 3. Full-width letters stay as they are, so ＰＭ does not match later.
        if (u >= u'０' && u <= u'９')
            c = QChar(u'0' + (u - u'０'));
        else if (u == u'：')
            c = u':';
        else if (u == u'／')
            c = u'/';
        else if (u == u'－')
            c = u'-';
        else if (u == u'\u3000')
            c = u' ';
    }
    return folded;
}

// Groups: 1 午前/午後, 2 hour, 3 minutes, 4 seconds, 5 AM/PM.
constexpr QStringView kTimePattern =
        uR"((?:(午前|午後)\s*)?([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?(?:\s*(AM|PM))?)";

// first is the number that the time pattern's first group has in the whole expression: 1 in
// asTime(), 6 in asDate(). A group added to either pattern shifts these offsets.
std::optional<QTime> timeFrom(const QRegularExpressionMatch &match, int first)
{
    const QString before = match.captured(first);
    const QString after = match.captured(first + 4).toUpper();
    if (!before.isEmpty() && !after.isEmpty())
        return std::nullopt;
    int hour = match.captured(first + 1).toInt();
    const int minute = match.captured(first + 2).toInt();
    const int second = match.captured(first + 3).toInt(); // 0 when absent
    if (!before.isEmpty() || !after.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        const bool afternoon = before == u"午後" || after == u"PM";
        // On the 12-hour clock 12 counts as 0: 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15.
        hour = hour % 12 + (afternoon ? 12 : 0);
    }
    // The pattern only limits the number of digits, so 25:00 or 10:75 gets this far and is refused
    // here.
    if (!QTime::isValid(hour, minute, second))
        return std::nullopt;
    return QTime(hour, minute, second);
}

QString timeText(QTime time)
{
    return time.toString(u"H:mm:ss"_s);
}

std::optional<QString> asTime(const QString &text)
{
    static const QRegularExpression pattern(u"^"_s + kTimePattern.toString() + u"$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<QTime> time = timeFrom(match, 1);
    if (!time)
        return std::nullopt;
    return timeText(*time);
}

// For example, 2024-2-3 午後3:05 becomes 2024/02/03 15:05:00. The separator must be the same both
// times, so 2024/2-3 is refused.
std::optional<QString> asDate(const QString &text)
{
    // Groups: 1 year, 2 separator, 3 month, 4 day, 5 the time part, 6-10 as in kTimePattern.
    static const QRegularExpression pattern(
            u"^([0-9]{4})([/-])([0-9]{1,2})\\2([0-9]{1,2})(\\s+"_s + kTimePattern.toString() + u")?$"_s,
            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(4).toInt());
    if (!date.isValid())
        return std::nullopt;
    QString result = date.toString(u"yyyy/MM/dd"_s);
    if (match.capturedLength(5) > 0) {
        const std::optional<QTime> time = timeFrom(match, 6);
        if (!time)
            return std::nullopt;
        // Midnight is dropped after a date: 2024/1/2 0:00 gives 2024/01/02, while 0:00 alone gives
        // 0:00:00.
        if (*time != QTime(0, 0))
            result += u' ' + timeText(*time);
    }
    return result;
}

} // namespace

std::optional<QString> normalize(const QString &text)
{
    const QString plain = halfWidth(text).trimmed();
    // No text fits both forms, since a date starts with four digits and a separator.
    if (std::optional<QString> time = asTime(plain))
        return time;
    return asDate(plain);
}

} // namespace DateTimeText
