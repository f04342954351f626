#pragma once

#include <QString>

#include <optional>

// Reads a typed time of day the way the alarm dialog accepts it and writes it
// back in the program's standard form.
namespace DateTimeText {

// A time of day (H:mm or H:mm:ss, 24-hour, or 1-12 with 午前/午後 before it or
// AM/PM after it) becomes "H:mm:ss", the hour without a leading zero.
// Full-width digits, colon and spaces count as their half-width forms; blanks
// around the text are ignored. Nothing for any other text, a date among them:
// an alarm rings at a time of day.
[[nodiscard]] std::optional<QString> timeOfDay(const QString &text);

} // namespace DateTimeText
