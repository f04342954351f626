// The real system clock's change reports: a set of the system clock through
// clock_settime, and a new local time zone in /etc/localtime. The zone cases
// run in a mount namespace of this process with a folder of its own bound
// over /etc, so that the machine's zone is never touched; the set case sets
// the clock to the time it reads, which moves it by microseconds at most.

#include "platform/system/SystemClock.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

const QString kZoneInfo = u"/usr/share/zoneinfo/"_s;
constexpr int kTokyoOffset = 9 * 3600; // Tokyo keeps no summer time

// The zone's data file, for writing a copy in place of the link.
QByteArray zoneData(const QString &zone)
{
    QFile file(kZoneInfo + zone);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSystemClock : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void clockSetIsReported();
    void zoneChangeIsReported_data();
    void zoneChangeIsReported();

private:
    QTemporaryDir m_etc;
    QString m_namespaceFailure;
};

void TestSystemClock::initTestCase()
{
    qunsetenv("TZ");
    QVERIFY(m_etc.isValid());
    if (unshare(CLONE_NEWNS) != 0)
        m_namespaceFailure = u"no mount namespace: "_s + QString::fromLocal8Bit(std::strerror(errno));
    else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount(QFile::encodeName(m_etc.path()).constData(), "/etc", nullptr, MS_BIND, nullptr) != 0)
        m_namespaceFailure = u"cannot bind a folder over /etc: "_s + QString::fromLocal8Bit(std::strerror(errno));
}

void TestSystemClock::clockSetIsReported()
{
    SystemClock clock;
    QSignalSpy changed(&clock, &Clock::changed);
    for (int set = 1; set <= 2; ++set) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (clock_settime(CLOCK_REALTIME, &now) != 0)
            QSKIP(qPrintable(u"the system clock cannot be set here: "_s + QString::fromLocal8Bit(std::strerror(errno))));
        // Each set is reported once: the timer is armed again after a report.
        QTRY_COMPARE(changed.count(), set);
    }
}

void TestSystemClock::zoneChangeIsReported_data()
{
    QTest::addColumn<bool>("inPlace");
    // A tool such as timedatectl replaces the link; an older one writes the file.
    QTest::newRow("link replaced") << false;
    QTest::newRow("file rewritten in place") << true;
}

void TestSystemClock::zoneChangeIsReported()
{
    QFETCH(bool, inPlace);
    if (!m_namespaceFailure.isEmpty())
        QSKIP(qPrintable(m_namespaceFailure));
    const QString zoneFile = u"/etc/localtime"_s;
    QFile::remove(zoneFile);
    if (inPlace) {
        QFile file(zoneFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(zoneData(u"Asia/Tokyo"_s)) > 0);
    } else {
        QVERIFY(QFile::link(kZoneInfo + u"Asia/Tokyo"_s, zoneFile));
    }

    SystemClock clock;
    QCOMPARE(clock.now().offsetFromUtc(), kTokyoOffset);
    QSignalSpy changed(&clock, &Clock::changed);

    if (inPlace) {
        QFile file(zoneFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(zoneData(u"America/New_York"_s)) > 0);
    } else {
        const QString next = u"/etc/.localtime.new"_s;
        QVERIFY(QFile::link(kZoneInfo + u"America/New_York"_s, next));
        QVERIFY(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(zoneFile).constData()) == 0);
    }
    QTRY_VERIFY(changed.count() >= 1);

    const QDateTime now = clock.now();
    QCOMPARE(now.offsetFromUtc(), QTimeZone("America/New_York").offsetFromUtc(now));
}

QTEST_GUILESS_MAIN(TestSystemClock)
#include "tst_systemclock.moc"
