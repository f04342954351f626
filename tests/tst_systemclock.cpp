// The real system clock's change reports, driven without touching the host:
// the local zone is a file in a folder of the test's own that TZ names, and
// the sets of the clock come through a descriptor that the test makes
// readable (setting the real clock is tests/host/tst_systemclock_set.cpp,
// opt-in).

#include "platform/system/SystemClock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>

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
    void cleanup();
    void clockSetIsReportedOncePerSet();
    void zoneChangeIsReported_data();
    void zoneChangeIsReported();
};

void TestSystemClock::cleanup()
{
    qunsetenv("TZ");
}

void TestSystemClock::clockSetIsReportedOncePerSet()
{
    std::array<int, 2> pipe{};
    QVERIFY(::pipe2(pipe.data(), O_NONBLOCK | O_CLOEXEC) == 0);
    SystemClock clock(pipe[0]);
    QSignalSpy changed(&clock, &Clock::changed);
    for (int set = 1; set <= 2; ++set) {
        QVERIFY(::write(pipe[1], "12345678", 8) == 8);
        QTRY_COMPARE(changed.count(), set);
        // Drained: the report does not come again while nothing is set.
        for (int pass = 0; pass < 5; ++pass)
            QCoreApplication::processEvents();
        QCOMPARE(changed.count(), set);
    }
    ::close(pipe[1]);
}

void TestSystemClock::zoneChangeIsReported_data()
{
    QTest::addColumn<QString>("tz");
    QTest::addColumn<bool>("inPlace");
    // A tool such as timedatectl replaces the link; an older one writes the file.
    QTest::newRow("link replaced") << u":%1"_s << false;
    QTest::newRow("file rewritten in place") << u":%1"_s << true;
    QTest::newRow("path without colon") << u"%1"_s << false;
}

void TestSystemClock::zoneChangeIsReported()
{
    QFETCH(QString, tz);
    QFETCH(bool, inPlace);
    const QTemporaryDir etc;
    QVERIFY(etc.isValid());
    const QString zoneFile = etc.filePath(u"localtime"_s);
    if (inPlace) {
        QFile file(zoneFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(zoneData(u"Asia/Tokyo"_s)) > 0);
    } else {
        QVERIFY(QFile::link(kZoneInfo + u"Asia/Tokyo"_s, zoneFile));
    }
    qputenv("TZ", QFile::encodeName(tz.arg(zoneFile)));

    SystemClock clock;
    QCOMPARE(clock.now().offsetFromUtc(), kTokyoOffset);
    QSignalSpy changed(&clock, &Clock::changed);

    if (inPlace) {
        QFile file(zoneFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(zoneData(u"America/New_York"_s)) > 0);
    } else {
        const QString next = etc.filePath(u".localtime.new"_s);
        QVERIFY(QFile::link(kZoneInfo + u"America/New_York"_s, next));
        QVERIFY(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(zoneFile).constData()) == 0);
    }
    QTRY_VERIFY(changed.count() >= 1);

    const QDateTime now = clock.now();
    QCOMPARE(now.offsetFromUtc(), QTimeZone("America/New_York").offsetFromUtc(now));
}

QTEST_GUILESS_MAIN(TestSystemClock)
#include "tst_systemclock.moc"
