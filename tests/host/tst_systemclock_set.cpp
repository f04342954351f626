// A real set of the system clock through clock_settime is reported by the
// clock's own timerfd. This sets the host's clock (to the time it reads, which
// moves it by microseconds at most, yet every program's clock-change timers
// fire), so it needs root and runs only when asked for: ctest -L host.

#include "platform/time/SystemClock.h"

#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <ctime>

using namespace Qt::StringLiterals;

class TestSystemClockSet : public QObject {
    Q_OBJECT

private slots:
    void clockSetIsReported();
};

void TestSystemClockSet::clockSetIsReported()
{
    SystemClock clock;
    QSignalSpy changed(&clock, &Clock::changed);
    for (int set = 1; set <= 2; ++set) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        QVERIFY2(clock_settime(CLOCK_REALTIME, &now) == 0,
                 qPrintable(u"the system clock cannot be set here: "_s + QString::fromLocal8Bit(std::strerror(errno))));
        // Each set is reported once: the timer is armed again after a report.
        QTRY_COMPARE(changed.count(), set);
    }
}

QTEST_GUILESS_MAIN(TestSystemClockSet)
#include "tst_systemclock_set.moc"
