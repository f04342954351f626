#pragma once

#include "platform/ports/Clock.h"

#include <QDateTime>

#include <utility>

// A clock that stands still until a test moves it. A time with an offset
// from UTC stands for that time zone.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start) : m_now(std::move(start)) {}
    [[nodiscard]] QDateTime now() const override { return m_now; }
    [[nodiscard]] qint64 msecsSinceEpoch() const override { return m_now.toMSecsSinceEpoch(); }
    void set(const QDateTime &when) { m_now = when; }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }
    // The system time is set, the machine resumes or the zone changes.
    void jump(const QDateTime &when)
    {
        m_now = when;
        emit changed();
    }

private:
    QDateTime m_now;
};
