#include "support/Barrier.h"
#include "support/TestEnvironment.h"

#include "platform/media/HelperPictures.h"
#include "platform/media/HelperSound.h"
#include "platform/files/MediaHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// A stand-in for the media helper that misbehaves as a broken decoder or
// player would: the real one cannot be made to crash or hang at will.
QString writeHelper(const QTemporaryDir &dir, const QString &name, const QByteArray &body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body + '\n') < 0)
        return {};
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString writePicture(const QTemporaryDir &dir, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixelColor(0, 0, Qt::green);
    const QString path = dir.filePath(u"絵 1.bmp"_s);
    image.save(path);
    return path;
}

QStringList lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Gone, or dead and waiting to be reaped.
bool ended(const QString &pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

struct Decoded {
    int calls = 0;
    std::optional<QImage> picture;
};

HelperPictures::Done recordInto(Decoded &decoded)
{
    return [&decoded](std::optional<QImage> picture) {
        ++decoded.calls;
        decoded.picture = std::move(picture);
    };
}

// A sound whose helper is a script that can write to $LOG, with one empty WAV.
struct ScriptedSound {
    explicit ScriptedSound(const QByteArray &body)
        : sound(writeHelper(dir, u"helper"_s, "LOG='" + QFile::encodeName(log) + "'\n" + body))
    {
        QFile(wav).open(QIODevice::WriteOnly);
    }

    QTemporaryDir dir;
    const QString log = dir.filePath(u"log"_s);
    const QString wav = dir.filePath(u"アラーム.wav"_s);
    HelperSound sound;
};

int g_noSoundWarnings = 0;

void countNoSound(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg && message.contains(u"no sound"_s))
        ++g_noSoundWarnings;
}

} // namespace

// The clock's side of the media helper: what comes back from a helper that
// works, crashes, hangs or babbles, and which files never reach it.
class TestMedia : public QObject {
    Q_OBJECT

private slots:
    void pictureFromHelper_data()
    {
        QTest::addColumn<QByteArray>("helper"); // a script body; empty for the real helper
        QTest::addColumn<bool>("loads");
        QTest::newRow("real helper") << QByteArray() << true;
        QTest::newRow("crashes") << QByteArray("kill -SEGV $$") << false;
        QTest::newRow("hangs") << QByteArray("exec sleep 60") << false;
        QTest::newRow("fails") << QByteArray("exit 1") << false;
        QTest::newRow("writes garbage") << QByteArray("echo garbage") << false;
        QTest::newRow("writes too much") << QByteArray("exec head -c 200000 /dev/zero") << false;
        QTest::newRow("writes a picture, then crashes")
            << QByteArray("'" PIKORA_MEDIA_HELPER "' \"$@\"; kill -SEGV $$") << false;
    }
    void pictureFromHelper()
    {
        QFETCH(QByteArray, helper);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        HelperPictures pictures(helper.isEmpty() ? QStringLiteral(PIKORA_MEDIA_HELPER)
                                                 : writeHelper(dir, u"helper"_s, helper));
        // The clock's event loop goes on while the helper works.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(50);

        Decoded decoded;
        pictures.decode(writePicture(dir, {400, 300}), recordInto(decoded));
        QTRY_COMPARE_WITH_TIMEOUT(decoded.calls, 1, 10000);
        QVERIFY(!pictures.busy());
        QCOMPARE(decoded.picture.has_value(), loads);
        if (loads) {
            QCOMPARE(decoded.picture->size(), MediaHelper::kPictureKeep);
            QCOMPARE(decoded.picture->pixelColor(0, 0), QColor(Qt::green));
            QCOMPARE(decoded.picture->pixelColor(274, 115), QColor(Qt::red));
        }
        if (helper.startsWith("exec sleep"))
            QVERIFY2(ticks >= 10, qPrintable(u"%1 ticks while the helper hung"_s.arg(ticks)));
    }

    void latestPictureWins()
    {
        QTemporaryDir dir;
        HelperPictures pictures(QStringLiteral(PIKORA_MEDIA_HELPER));
        const QString picture = writePicture(dir, {20, 10});
        Decoded first;
        Decoded second;
        pictures.decode(picture, recordInto(first));
        pictures.decode(picture, recordInto(second));
        QTRY_COMPARE(second.calls, 1);
        QVERIFY(second.picture.has_value());

        // A refused file is answered at once and ends the decode before it.
        pictures.decode(picture, recordInto(first));
        pictures.decode(dir.path(), recordInto(second));
        QCOMPARE(second.calls, 2);
        QVERIFY(!second.picture);
        QVERIFY(!pictures.busy());

        pictures.decode(picture, recordInto(first));
        pictures.cancel();
        QVERIFY(!pictures.busy());
        // The cancelled helper has ended and been reaped.
        QVERIFY(Barrier::processesEnded(QStringLiteral(PIKORA_MEDIA_HELPER)));
        QCOMPARE(first.calls, 0);
    }

    void soundFileCheckedBeforeHelperStarts_data()
    {
        QTest::addColumn<QString>("file"); // in the temporary folder, made by the test
        QTest::addColumn<bool>("starts");
        QTest::newRow("WAV") << u"アラーム.wav"_s << true;
        QTest::newRow("missing") << u"missing.wav"_s << false;
        QTest::newRow("folder") << u"folder.wav"_s << false;
        QTest::newRow("FIFO") << u"fifo.wav"_s << false;
        QTest::newRow("over 64 MB") << u"huge.wav"_s << false;
        QTest::newRow("unreadable") << u"locked.wav"_s << false;
        QTest::newRow("/dev/zero") << u"/dev/zero"_s << false;
    }
    void soundFileCheckedBeforeHelperStarts()
    {
        QFETCH(QString, file);
        QFETCH(bool, starts);
        ScriptedSound s("printf '%s|%s\\n' \"$1\" \"$2\" >> \"$LOG\"");
        const QDir dir(s.dir.path());
        dir.mkdir(u"folder.wav"_s);
        ::mkfifo(QFile::encodeName(dir.filePath(u"fifo.wav"_s)).constData(), 0600);
        QFile huge(dir.filePath(u"huge.wav"_s));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(64LL * 1024 * 1024 + 1));
        QFile locked(dir.filePath(u"locked.wav"_s));
        QVERIFY(locked.open(QIODevice::WriteOnly));
        locked.setPermissions(QFile::WriteOwner);
        if (file == u"locked.wav"_s && ::geteuid() == 0)
            QSKIP("root reads any file");

        const QString path = dir.filePath(file);
        s.sound.play(path);
        QCOMPARE(s.sound.playing(), starts);
        if (starts) {
            QTRY_VERIFY(!s.sound.playing());
            QCOMPARE(lines(s.log), QStringList{u"play|"_s + path});
        } else {
            QVERIFY(!QFile::exists(s.log));
        }
    }

    void relativeSoundLiesInTheProgramFolder()
    {
        // The working folder is elsewhere: a relative name still names the
        // file beside the helper, in the program folder.
        ScriptedSound s("printf '%s|%s\\n' \"$1\" \"$2\" >> \"$LOG\"");
        QVERIFY(QDir::current() != QDir(s.dir.path()));
        s.sound.play(QFileInfo(s.wav).fileName());
        QTRY_VERIFY(!s.sound.playing());
        QCOMPARE(lines(s.log), QStringList{u"play|"_s + s.wav});
    }

    void newPlayEndsThePreviousPlayer()
    {
        ScriptedSound s("echo $$ >> \"$LOG\"; exec sleep 60");
        s.sound.play(s.wav);
        QTRY_COMPARE(lines(s.log).size(), 1);
        s.sound.play(s.wav);
        QTRY_COMPARE(lines(s.log).size(), 2);
        const QStringList pids = lines(s.log);
        QTRY_VERIFY(ended(pids[0]));
        QVERIFY(!ended(pids[1]));
        QVERIFY(s.sound.playing());
    }

    void crashingPlayerIsForgotten()
    {
        ScriptedSound s("echo run >> \"$LOG\"; kill -SEGV $$");
        s.sound.play(s.wav);
        QTRY_VERIFY(!s.sound.playing());
        s.sound.play(s.wav);
        QTRY_VERIFY(!s.sound.playing());
        QCOMPARE(lines(s.log).size(), 2);
    }

    void missingHelperIsToldOnce()
    {
        QTemporaryDir dir;
        HelperSound sound(dir.filePath(u"pikora-media"_s));
        const QString wav = dir.filePath(u"a.wav"_s);
        QFile(wav).open(QIODevice::WriteOnly);
        g_noSoundWarnings = 0;
        const QtMessageHandler previous = qInstallMessageHandler(countNoSound);
        sound.play(wav);
        sound.play(wav);
        qInstallMessageHandler(previous);
        QCOMPARE(g_noSoundWarnings, 1);
        QVERIFY(!sound.playing());
    }
};

PIKORA_TEST_MAIN(TestMedia)
#include "tst_media.moc"
