#include "platform/time/SystemClock.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace {

// Where glibc reads the local zone when TZ names no file.
constexpr char kDefaultZoneFile[] = "/etc/localtime";

// The set timer never runs out in practice; it is re-armed if it does.
constexpr time_t kSetTimerSpan = 365L * 24 * 3600;

// What changes a zone file: a rewrite in place, a replacement by rename
// (its old inode loses its link), a removal. One mask for the link and its
// data, which are one inode when the name is a plain file.
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// While the name is missing: its return.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;

// The file glibc reads the local zone from: the one TZ names by an absolute
// path (":/path" or "/path"), else the system's.
QByteArray zoneFile()
{
    QByteArray tz = qgetenv("TZ");
    if (tz.startsWith(':'))
        tz.remove(0, 1);
    return tz.startsWith('/') ? tz : QByteArray(kDefaultZoneFile);
}

// Makes glibc read the zone file again on the next tzset(). It does so only
// when TZ changed since the last read, or (TZ unset) when the file's inode or
// its mtime in whole seconds did, so a file rewritten in place within a second
// of the last read, or copied with its mtime kept (all tzdata files share one),
// would be missed. Taking another zone for a moment forces the read.
void rereadZone()
{
    const bool set = qEnvironmentVariableIsSet("TZ");
    const QByteArray tz = qgetenv("TZ");
    qputenv("TZ", "UTC0");
    tzset();
    if (set)
        qputenv("TZ", tz);
    else
        qunsetenv("TZ");
    tzset();
}

} // namespace

SystemClock::SystemClock() : SystemClock(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC))
{
    m_ownTimer = m_setTimer >= 0;
    if (m_ownTimer)
        armSetTimer();
}

SystemClock::SystemClock(int clockSet) : m_setTimer(clockSet)
{
    // Reads the zone now, so that later reads need no file access.
    tzset();

    if (m_setTimer >= 0) {
        m_setNotifier = new QSocketNotifier(m_setTimer, QSocketNotifier::Read, this);
        connect(m_setNotifier, &QSocketNotifier::activated, this, &SystemClock::onClockSet);
    }

    const QByteArray file = zoneFile();
    const qsizetype slash = file.lastIndexOf('/');
    m_zoneFolder = slash > 0 ? file.left(slash) : QByteArray("/");
    m_zoneName = file.mid(slash + 1);
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify >= 0) {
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
    if (m_ownTimer)
        armSetTimer();
    emit changed();
}

void SystemClock::watchZoneFile()
{
    // The folder (/etc) sees every write of every package; it is watched
    // only while the zone's name is missing from it.
    for (int *watch : {&m_linkWatch, &m_dataWatch, &m_folderWatch}) {
        if (*watch >= 0)
            inotify_rm_watch(m_inotify, *watch);
        *watch = -1;
    }
    const QByteArray path = m_zoneFolder + '/' + m_zoneName;
    m_linkWatch = inotify_add_watch(m_inotify, path.constData(), kFileEvents | IN_DONT_FOLLOW);
    m_dataWatch = inotify_add_watch(m_inotify, path.constData(), kFileEvents);
    if (m_linkWatch < 0)
        m_folderWatch = inotify_add_watch(m_inotify, m_zoneFolder.constData(), kFolderEvents);
}

void SystemClock::onZoneEvent()
{
    alignas(inotify_event) char buffer[4096];
    bool zoneChanged = false;
    ssize_t length = 0;
    while ((length = ::read(m_inotify, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // IN_IGNORED ends a watch that is gone or was replaced here.
            const bool watched = event->wd == m_linkWatch || event->wd == m_dataWatch ||
                                 (event->wd == m_folderWatch && event->len > 0 && m_zoneName == event->name);
            if (watched && !(event->mask & IN_IGNORED))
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
