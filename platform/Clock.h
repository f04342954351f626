#pragma once

#include <QDateTime>

// The local date and time, behind an interface so that tests can set it.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual QDateTime now() const = 0;
    // The same instant as milliseconds since the epoch: no time-zone work,
    // for the checks that run several times a second.
    [[nodiscard]] virtual qint64 msecsSinceEpoch() const = 0;
};

class SystemClock final : public Clock {
public:
    [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTime(); }
    [[nodiscard]] qint64 msecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }
};
