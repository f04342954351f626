/*
 * Turns a typed time of day into one standard spelling, or into nothing. The text is first folded
 * to half-width characters and trimmed, then matched as a whole, and last the captured numbers are
 * checked and formatted. The folding has to come first because the pattern knows only ASCII digits
 * and the ASCII colon.
 */
#include "dialogs/DateTimeText.h"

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
        if (u >= u'０' && u <= u'９')
            c = QChar(u'0' + (u - u'０'));
        else if (u == u'：')
            c = u':';
        else if (u == u'\u3000')
            c = u' ';
    }
    return folded;
}

// Groups: 1 午前/午後, 2 hour, 3 minutes, 4 seconds, 5 AM/PM.
constexpr QStringView kTimePattern =
        uR"(^(?:(午前|午後)\s*)?([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?(?:\s*(AM|PM))?$)";

std::optional<QTime> timeFrom(const QRegularExpressionMatch &match)
{
    const QString before = match.captured(1);
    const QString after = match.captured(5).toUpper();
    // The pattern lets both markers through, so a text such as "午前 3:00 PM" is turned away here.
    if (!before.isEmpty() && !after.isEmpty())
        return std::nullopt;
    int hour = match.captured(2).toInt();
    const int minute = match.captured(3).toInt();
    const int second = match.captured(4).toInt(); // 0 when absent
    if (!before.isEmpty() || !after.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        const bool afternoon = before == u"午後" || after == u"PM";
        // 12 wraps to 0 before the half day is added: 12 AM gives 0, 12 PM gives 12 and 3 PM gives
        // 15.
        hour = hour % 12 + (afternoon ? 12 : 0);
    }
    // Two digits can reach 99, so 25:00 or 7:60 matches the pattern and is refused here.
    if (!QTime::isValid(hour, minute, second))
        return std::nullopt;
    return QTime(hour, minute, second);
}

} // namespace

std::optional<QString> timeOfDay(const QString &text)
{
    static const QRegularExpression pattern(kTimePattern.toString(), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(halfWidth(text).trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<QTime> time = timeFrom(match);
    if (!time)
        return std::nullopt;
    return time->toString(u"H:mm:ss"_s);
}

} // namespace DateTimeText
