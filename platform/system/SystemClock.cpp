#include "platform/system/SystemClock.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace {

// Where glibc reads the local zone when TZ is unset.
constexpr char kZoneFolder[] = "/etc";
constexpr char kZoneName[] = "localtime";
constexpr char kZoneFile[] = "/etc/localtime";

// The set timer never runs out in practice; it is re-armed if it does.
constexpr time_t kSetTimerSpan = 365L * 24 * 3600;

constexpr uint32_t kFolderEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_CLOSE_WRITE | IN_ATTRIB;
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

SystemClock::SystemClock()
{
    // Reads the zone now, so that later reads need no file access.
    tzset();

    m_setTimer = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_setTimer >= 0) {
        armSetTimer();
        m_setNotifier = new QSocketNotifier(m_setTimer, QSocketNotifier::Read, this);
        connect(m_setNotifier, &QSocketNotifier::activated, this, &SystemClock::onClockSet);
    }

    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify >= 0) {
        m_folderWatch = inotify_add_watch(m_inotify, kZoneFolder, kFolderEvents | IN_ONLYDIR);
        watchZoneFile();
        m_zoneNotifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
        connect(m_zoneNotifier, &QSocketNotifier::activated, this, &SystemClock::onZoneEvent);
    }
}

SystemClock::~SystemClock()
{
    delete m_setNotifier;
    delete m_zoneNotifier;
    if (m_setTimer >= 0)
        ::close(m_setTimer);
    if (m_inotify >= 0)
        ::close(m_inotify);
}

QDateTime SystemClock::now() const
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // localtime_r, unlike localtime and Qt's local time, does not look at
    // the zone file again on every call.
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    const qint64 ms = qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, static_cast<int>(local.tm_gmtoff));
}

qint64 SystemClock::msecsSinceEpoch() const
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void SystemClock::armSetTimer()
{
    timespec nowTs{};
    clock_gettime(CLOCK_REALTIME, &nowTs);
    itimerspec expiry{};
    expiry.it_value.tv_sec = nowTs.tv_sec + kSetTimerSpan;
    timerfd_settime(m_setTimer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &expiry, nullptr);
}

void SystemClock::onClockSet()
{
    // ECANCELED: the clock was set, or the machine resumed from sleep.
    uint64_t expirations = 0;
    while (::read(m_setTimer, &expirations, sizeof expirations) > 0) {
    }
    armSetTimer();
    emit changed();
}

void SystemClock::watchZoneFile()
{
    if (m_fileWatch >= 0)
        inotify_rm_watch(m_inotify, m_fileWatch);
    // Follows the link to the zone's data, which a tzdata update replaces.
    m_fileWatch = inotify_add_watch(m_inotify, kZoneFile, kFileEvents);
}

void SystemClock::onZoneEvent()
{
    alignas(inotify_event) char buffer[4096];
    bool zoneChanged = false;
    ssize_t length = 0;
    while ((length = ::read(m_inotify, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->wd == m_fileWatch ||
                (event->wd == m_folderWatch && event->len > 0 && std::strcmp(event->name, kZoneName) == 0))
                zoneChanged = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (!zoneChanged)
        return;
    watchZoneFile();
    rereadZone();
    emit changed();
}

void SystemClock::rereadZone()
{
    // glibc reads the zone file again only when its inode or its mtime in
    // whole seconds changed, so a file rewritten in place within a second of
    // the last read, or copied with its mtime kept (all tzdata files share
    // one), would be missed. Taking a zone given by TZ for a moment makes the
    // next tzset() read the file whatever its status says.
    if (qEnvironmentVariableIsSet("TZ")) {
        tzset();
        return;
    }
    qputenv("TZ", "UTC0");
    tzset();
    qunsetenv("TZ");
    tzset();
}
