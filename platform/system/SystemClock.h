#pragma once

#include "platform/ports/Clock.h"

class QSocketNotifier;

// The system's wall clock in the local time zone. Reading it does no file
// access: the zone is read again only when the system says it changed.
class SystemClock final : public Clock {
    Q_OBJECT
public:
    SystemClock();
    ~SystemClock() override;
    SystemClock(const SystemClock &) = delete;
    SystemClock &operator=(const SystemClock &) = delete;

    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] qint64 msecsSinceEpoch() const override;

private:
    void armSetTimer();
    void onClockSet();
    void watchZoneFile();
    void onZoneEvent();
    void rereadZone();

    int m_setTimer = -1;  // timerfd that is cancelled when the clock is set
    int m_inotify = -1;   // watches the zone file and its folder
    int m_folderWatch = -1;
    int m_fileWatch = -1;
    QSocketNotifier *m_setNotifier = nullptr;
    QSocketNotifier *m_zoneNotifier = nullptr;
};
