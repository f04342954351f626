// The real system clock's change reports, driven without touching the host:
// the local zone is a file in a folder of the test's own that TZ names, and
// the sets of the clock come through a descriptor that the test makes
// readable (setting the real clock is tests/host/tst_systemclock_set.cpp,
// opt-in).

#include "platform/time/SystemClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>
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

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Makes the new file beside path with make, then renames it over path, as
// package managers and timedatectl replace a file.
template <typename Make>
bool replace(const QString &path, Make make)
{
    const QString next = path + u".new"_s;
    return make(next) && std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()) == 0;
}

// The inodes this process's inotify descriptors watch, as the kernel lists
// them.
QList<quint64> watchedInodes()
{
    QList<quint64> inodes;
    const QDir fds(u"/proc/self/fd"_s);
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System)) {
        std::array<char, 64> target{};
        const QByteArray link = QFile::encodeName(fds.filePath(fd));
        const ssize_t n = ::readlink(link.constData(), target.data(), target.size() - 1);
        if (n < 0 || QByteArrayView(target.data(), n) != "anon_inode:inotify")
            continue;
        QFile info(u"/proc/self/fdinfo/"_s + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = info.readAll().split('\n');
        for (const QByteArray &line : lines) {
            const qsizetype at = line.indexOf(" ino:");
            if (!line.startsWith("inotify ") || at < 0)
                continue;
            const QByteArray hex = line.mid(at + 5, line.indexOf(' ', at + 5) - at - 5);
            inodes.append(hex.toULongLong(nullptr, 16));
        }
    }
    return inodes;
}

} // namespace

enum class Change { LinkReplaced, FileRewritten, LinkRemadeLater, DataRewritten, DataReplaced };
Q_DECLARE_METATYPE(Change)

class TestSystemClock : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void clockSetIsReportedOncePerSet();
    void zoneChangeIsReported_data();
    void zoneChangeIsReported();
    void otherFilesOfTheZoneFolderAreNotWatched();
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
    QTest::addColumn<Change>("change");
    // timedatectl replaces the link; an older tool writes the file; a tzdata
    // update rewrites or replaces the data the link leads to.
    QTest::newRow("link replaced") << u":%1"_s << Change::LinkReplaced;
    QTest::newRow("file rewritten in place") << u":%1"_s << Change::FileRewritten;
    QTest::newRow("path without colon") << u"%1"_s << Change::LinkReplaced;
    QTest::newRow("link removed, then made again") << u":%1"_s << Change::LinkRemadeLater;
    QTest::newRow("zone data rewritten behind the link") << u":%1"_s << Change::DataRewritten;
    QTest::newRow("zone data replaced behind the link") << u":%1"_s << Change::DataReplaced;
}

void TestSystemClock::zoneChangeIsReported()
{
    QFETCH(QString, tz);
    QFETCH(Change, change);
    const QTemporaryDir etc;
    QVERIFY(etc.isValid());
    const QString zoneFile = etc.filePath(u"localtime"_s);
    // The zone data of our own, where the change rewrites or replaces it.
    const bool ownData = change == Change::DataRewritten || change == Change::DataReplaced;
    const QString data = etc.filePath(u"zoneinfo"_s);
    if (change == Change::FileRewritten) {
        QVERIFY(writeFile(zoneFile, zoneData(u"Asia/Tokyo"_s)));
    } else if (ownData) {
        QVERIFY(writeFile(data, zoneData(u"Asia/Tokyo"_s)));
        QVERIFY(QFile::link(data, zoneFile));
    } else {
        QVERIFY(QFile::link(kZoneInfo + u"Asia/Tokyo"_s, zoneFile));
    }
    qputenv("TZ", QFile::encodeName(tz.arg(zoneFile)));

    SystemClock clock;
    QCOMPARE(clock.now().offsetFromUtc(), kTokyoOffset);
    QSignalSpy changed(&clock, &Clock::changed);

    const QByteArray newYork = zoneData(u"America/New_York"_s);
    switch (change) {
    case Change::FileRewritten:
        QVERIFY(writeFile(zoneFile, newYork));
        break;
    case Change::LinkReplaced:
        QVERIFY(replace(zoneFile, [](const QString &next) {
            return QFile::link(kZoneInfo + u"America/New_York"_s, next);
        }));
        break;
    case Change::LinkRemadeLater:
        QVERIFY(QFile::remove(zoneFile));
        QTRY_VERIFY(changed.count() >= 1);
        QVERIFY(QFile::link(kZoneInfo + u"America/New_York"_s, zoneFile));
        changed.clear();
        break;
    case Change::DataRewritten:
        QVERIFY(writeFile(data, newYork));
        break;
    case Change::DataReplaced:
        QVERIFY(replace(data, [&](const QString &next) { return writeFile(next, newYork); }));
        break;
    }
    QTRY_VERIFY(changed.count() >= 1);

    const QDateTime now = clock.now();
    QCOMPARE(now.offsetFromUtc(), QTimeZone("America/New_York").offsetFromUtc(now));
    // Still followed after the change: the watches moved to the new file.
    QVERIFY(writeFile(etc.filePath(u"unrelated"_s), "x"));
    changed.clear();
    QVERIFY(replace(zoneFile, [](const QString &next) { return QFile::link(kZoneInfo + u"Asia/Tokyo"_s, next); }));
    QTRY_VERIFY(changed.count() >= 1);
    QCOMPARE(clock.now().offsetFromUtc(), kTokyoOffset);
}

void TestSystemClock::otherFilesOfTheZoneFolderAreNotWatched()
{
    // Package installs write many files in /etc: none of them may wake the
    // clock, which happens as soon as the folder itself is watched.
    const QTemporaryDir etc;
    QVERIFY(etc.isValid());
    const QString zoneFile = etc.filePath(u"localtime"_s);
    QVERIFY(QFile::link(kZoneInfo + u"Asia/Tokyo"_s, zoneFile));
    qputenv("TZ", QFile::encodeName(u":"_s + zoneFile));
    struct stat folder {};
    QVERIFY(::stat(QFile::encodeName(etc.path()).constData(), &folder) == 0);

    const SystemClock clock;
    const QList<quint64> inodes = watchedInodes();
    QVERIFY2(!inodes.isEmpty(), "the zone file is watched");
    QVERIFY2(!inodes.contains(quint64(folder.st_ino)), "the zone's folder is not watched");
}

QTEST_GUILESS_MAIN(TestSystemClock)
#include "tst_systemclock.moc"
