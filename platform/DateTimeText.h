#pragma once

#include <QString>

#include <optional>

// Reads a typed date or time the way the alarm dialog accepts it and writes it
// back in the program's standard form.
namespace DateTimeText {

// A time of day (H:mm or H:mm:ss, 24-hour, or 1-12 with 午前/午後 before it or
// AM/PM after it) becomes "H:mm:ss", the hour without a leading zero. A date
// (yyyy/M/d or yyyy-M-d, optionally followed by a blank and a time) becomes
// "yyyy/MM/dd", followed by " H:mm:ss" when the time is not midnight.
// Full-width digits, colon, slash, hyphen and spaces count as their half-width
// forms; blanks around the text are ignored. Nothing when the text is neither.
[[nodiscard]] std::optional<QString> normalize(const QString &text);

} // namespace DateTimeText
