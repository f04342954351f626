#pragma once

#include "platform/ports/Clock.h"

#include <QByteArray>

class QSocketNotifier;

// The system's wall clock in the local time zone. Reading it does no file
// access: the zone is read again only when the system says it changed.
class SystemClock final : public Clock {
    Q_OBJECT
public:
    // Learns of sets of the clock through a timerfd of its own.
    SystemClock();
    // Learns of sets of the clock from clockSet instead, a descriptor (owned
    // from now on) that turns readable when the clock was set.
    explicit SystemClock(int clockSet);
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

    int m_setTimer = -1;  // turns readable when the clock is set
    bool m_ownTimer = false;
    QByteArray m_zoneFolder;
    QByteArray m_zoneName;
    int m_inotify = -1;   // watches the zone file, never its whole folder for long
    int m_linkWatch = -1; // the name itself: a replaced link or file
    int m_dataWatch = -1; // what it leads to: zone data rewritten or replaced
    int m_folderWatch = -1; // only while the name is missing, for its return
    QSocketNotifier *m_setNotifier = nullptr;
    QSocketNotifier *m_zoneNotifier = nullptr;
};
