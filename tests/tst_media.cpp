/*
 * Runs picture decoding and sound playing through separate helper processes, both the real helper
 * and small shell scripts that crash, hang or write too much, and checks what the clock's side
 * makes of each. HelperPictures answers with an optional image, HelperSound tells a reason when a
 * play was not heard, and MediaProcess reports how a single run ended. These answers arrive
 * through the event loop, so the tests start the work and then poll with the QTRY macros. Many
 * scripts write their arguments or process number to a log in a temporary folder, which is how a
 * test knows that a helper ran and which one it was.
 */
#include "support/Barrier.h"
#include "support/TestEnvironment.h"
#include "support/Unprivileged.h"

#include "platform/media/HelperPictures.h"
#include "platform/media/HelperSound.h"
#include "platform/media/MediaProcess.h"
#include "platform/files/FileName.h"
#include "platform/files/MediaHelper.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Closed before anyone runs it: Linux refuses to execute a file that is still open for
    // writing, and the buffered text reaches the disk only now.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString writePicture(const QTemporaryDir &dir, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    // One green pixel in a red picture marks the origin, so a test can tell whether the picture
    // came back cut, shifted or scaled. BMP keeps colours exactly, so it can be compared without
    // tolerance.
    image.setPixelColor(0, 0, Qt::green);
    const QString path = dir.filePath(u"絵 1.bmp"_s);
    image.save(path);
    return path;
}

// A picture of `rest` with a 16 x 16 block of `corner` at its top left (JPEG
// keeps the colours of whole blocks), saved in the format of `kind`.
struct PictureKind {
    // The image is converted to this format before it is written, which settles the colour type
    // and depth of the file.
    QImage::Format format;
    QByteArray fileFormat;
    // Matters for the JPEG rows; the others leave it false.
    bool progressive = false;
};

QString writeCornerPicture(const QTemporaryDir &dir, QSize size, QColor corner, QColor rest, const PictureKind &kind)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(rest);
    // The bounds keep the block inside pictures lower or narrower than 16: one of 20 x 10 gets a
    // block of 16 x 10.
    for (int y = 0; y < std::min(16, size.height()); ++y) {
        for (int x = 0; x < std::min(16, size.width()); ++x)
            image.setPixelColor(x, y, corner);
    }
    const QString path = dir.filePath(u"絵."_s + QString::fromLatin1(kind.fileFormat));
    QImageWriter writer(path, kind.fileFormat);
    writer.setProgressiveScanWrite(kind.progressive);
    // An indexed picture gets exactly the two colours, alpha included.
    const QImage converted = kind.format == QImage::Format_Indexed8
        ? image.convertToFormat(kind.format, {corner.rgba(), rest.rgba()})
        : image.convertToFormat(kind.format);
    // An empty path means that the file could not be written; the caller checks for it before it
    // starts a helper.
    return writer.write(converted) ? path : QString();
}

bool near(QColor a, QColor b)
{
    // Applies to each channel by itself, alpha included: an expected 200 accepts 194 to 206.
    constexpr int kTolerance = 6; // JPEG's rounding
    return std::abs(a.red() - b.red()) <= kTolerance && std::abs(a.green() - b.green()) <= kTolerance
        && std::abs(a.blue() - b.blue()) <= kTolerance && std::abs(a.alpha() - b.alpha()) <= kTolerance;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A WAV file of 16-bit mono samples, little-endian as on the machines this runs on.
QByteArray monoWav(quint32 rate, const QByteArray &samples)
{
    QByteArray wav;
    const auto add32 = [&wav](quint32 value) { wav.append(reinterpret_cast<const char *>(&value), 4); };
    const auto add16 = [&wav](quint16 value) { wav.append(reinterpret_cast<const char *>(&value), 2); };
    wav.append("RIFF");
    // The RIFF length leaves out the eight bytes before it and itself: 44 bytes of header less 8
    // are 36, plus the samples. For 4000 samples of two bytes that is 8036.
    add32(quint32(36 + samples.size()));
    wav.append("WAVEfmt ");
    add32(16);
    add16(1); // PCM
    add16(1); // channels
    add32(rate);
    // One channel of two bytes a sample: 8000 frames a second make 16000 bytes.
    add32(rate * 2); // bytes per second
    add16(2);        // bytes per frame
    add16(16);       // bits per sample
    wav.append("data");
    add32(quint32(samples.size()));
    return wav + samples;
}

// The helper's arguments and the file behind its standard input, one line per run.
constexpr char kLogRun[] = "printf '%s|%s|%s\\n' \"$1\" \"$2\" \"$(readlink /proc/$$/fd/0)\" >> \"$LOG\"";

// Builds the line that kLogRun prints for one run. The helper is not given the file's path as an
// argument: it gets kOpenedFile, and the file itself comes as standard input, whose link in /proc
// names it. Bytes are compared, not text, so names that are no UTF-8 can be checked too.
QByteArray loggedRun(const QString &mode, const QString &file)
{
    return mode.toLatin1() + '|' + MediaHelper::kOpenedFile + '|' + FileName::encode(file) + '\n';
}

// A file that does not exist reads as empty, the same as a log to which nothing was written.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Skipping empty parts drops the piece after the last newline, so the size is the number of lines
// written. Before the script has made its log the list is empty, which lets the tests poll it.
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
    // The entry in /proc goes away when the process is reaped, so a failed open means that it is
    // gone.
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The command name stands in parentheses and may itself hold spaces or parentheses, so the
    // state letter is looked for two characters after the last one. In "123 (sh) S 1" that gives
    // S; Z is a process that is dead but not yet reaped.
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

struct Decoded {
    // Counts the answers, so that a second one would show. It also tells "not answered yet" from
    // "answered without a picture", which both leave the picture empty.
    int calls = 0;
    std::optional<QImage> picture;
};

// The callback keeps a reference, so the Decoded has to live until the answer has come or the
// decode was ended.
HelperPictures::Done recordInto(Decoded &decoded)
{
    return [&decoded](std::optional<QImage> picture) {
        ++decoded.calls;
        decoded.picture = std::move(picture);
    };
}

// A sound whose helper is a script that can write to $LOG, with one empty WAV.
struct ScriptedSound {
    // Members are initialised in the order of their declaration, so the folder and the log path
    // are ready when the script is written for the sound. Declaring the sound before them would
    // use them too early. The script puts the log path in single quotes, so spaces in it do no
    // harm.
    explicit ScriptedSound(const QByteArray &body)
        : sound(writeHelper(dir, u"helper"_s, "LOG='" + QFile::encodeName(log) + "'\n" + body))
    {
        // Opening for writing creates the empty file, and the temporary QFile closes it at the end
        // of the statement.
        QFile(wav).open(QIODevice::WriteOnly);
    }

    QTemporaryDir dir;
    const QString log = dir.filePath(u"log"_s);
    const QString wav = dir.filePath(u"アラーム.wav"_s);
    HelperSound sound;
};

// A Qt message handler is a plain function that cannot capture anything, so the count has to be
// global.
int g_noSoundWarnings = 0;

void countNoSound(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // While this handler is installed it prints nothing; it counts the warnings about sound and
    // drops all other messages.
    if (type == QtWarningMsg && message.contains(u"no sound"_s))
        ++g_noSoundWarnings;
}

} // namespace

// Lets these types travel through the rows of test data, which are kept by meta type. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(PictureKind)
Q_DECLARE_METATYPE(MediaProcess::End::How)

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
        // exec turns the shell itself into the sleeping process, so killing the helper leaves no
        // child behind.
        QTest::newRow("hangs") << QByteArray("exec sleep 60") << false;
        QTest::newRow("fails") << QByteArray("exit 1") << false;
        QTest::newRow("writes garbage") << QByteArray("echo garbage") << false;
        // Even at four bytes a pixel a picture of 275 x 116 takes 127600 bytes, so 200000 are more
        // than a picture can need.
        QTest::newRow("writes too much") << QByteArray("exec head -c 200000 /dev/zero") << false;
        // The output here is a complete picture from the real helper, and still nothing may be
        // loaded: the way the helper ended counts as well as the bytes it wrote.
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
        // Counts how often the event loop gets its turn. If decode() waited for the helper by
        // blocking, the ticks would stop.
        connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(50);

        Decoded decoded;
        pictures.decode(writePicture(dir, {400, 300}), recordInto(decoded));
        // A helper that hangs without working is ended by the wall-clock bound.
        QTRY_COMPARE_WITH_TIMEOUT(decoded.calls, 1, int(HelperPictures::kTimeLimit.count()) + 5000);
        // The decode is over once it is answered, with a picture or without one.
        QVERIFY(!pictures.busy());
        QCOMPARE(decoded.picture.has_value(), loads);
        if (loads) {
            // The picture of 400 x 300 is cut and not scaled: the single green pixel comes back
            // pure at the origin, and the last pixel of the part kept is plain red.
            QCOMPARE(decoded.picture->size(), MediaHelper::kPictureKeep);
            QCOMPARE(decoded.picture->pixelColor(0, 0), QColor(Qt::green));
            QCOMPARE(decoded.picture->pixelColor(274, 115), QColor(Qt::red));
        }
        // Ten ticks of 50 ms are half a second, well within the time the helper hangs. The other
        // rows may end too soon to be held to a number.
        if (helper.startsWith("exec sleep"))
            QVERIFY2(ticks >= 10, qPrintable(u"%1 ticks while the helper hung"_s.arg(ticks)));
    }

    // What the real helper hands back of each kind of picture: the part that
    // shows, in the file's colours whatever its colour type and depth.
    void pictureKindsFromHelper_data()
    {
        // "corner" and "rest" are both the colours written and the colours expected back; "shown"
        // is the size that has to come back.
        QTest::addColumn<PictureKind>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("corner");
        QTest::addColumn<QColor>("rest");
        QTest::addColumn<QSize>("shown");
        const QColor green(0, 200, 0);
        const QColor red(200, 30, 30);
        const QSize wide(400, 300);
        const QSize keep = MediaHelper::kPictureKeep;
        QTest::newRow("PNG, RGB") << PictureKind{QImage::Format_RGB32, "png"} << wide << green << red << keep;
        QTest::newRow("PNG, RGBA") << PictureKind{QImage::Format_ARGB32, "png"} << wide << QColor(0, 0, 255, 128)
                                   << red << keep;
        QTest::newRow("PNG, palette with a translucent colour")
            << PictureKind{QImage::Format_Indexed8, "png"} << wide << QColor(0, 0, 255, 128) << red << keep;
        // A grey file cannot hold colour, so the rows for grey and for one bit use colours whose
        // channels are equal. Then they can be compared like the others.
        QTest::newRow("PNG, 16-bit grey") << PictureKind{QImage::Format_Grayscale16, "png"} << wide
                                          << QColor(128, 128, 128) << QColor(Qt::white) << keep;
        QTest::newRow("PNG, 1 bit") << PictureKind{QImage::Format_Mono, "png"} << wide << QColor(Qt::black)
                                    << QColor(Qt::white) << keep;
        QTest::newRow("PNG, smaller than the part that shows")
            << PictureKind{QImage::Format_RGB32, "png"} << QSize(20, 10) << green << red << QSize(20, 10);
        // Width and height are limited separately: 5000 is cut down to the width kept, while the
        // height of 40 stays as it is. The next row does the same the other way round.
        QTest::newRow("PNG, wide and low") << PictureKind{QImage::Format_RGB32, "png"} << QSize(5000, 40) << green
                                           << red << QSize(keep.width(), 40);
        QTest::newRow("PNG, high and narrow") << PictureKind{QImage::Format_RGB32, "png"} << QSize(30, 5000)
                                              << green << red << QSize(30, keep.height());
        QTest::newRow("JPEG") << PictureKind{QImage::Format_RGB32, "jpeg"} << wide << green << red << keep;
        QTest::newRow("JPEG, progressive") << PictureKind{QImage::Format_RGB32, "jpeg", true} << wide << green << red
                                           << keep;
        QTest::newRow("JPEG, grey") << PictureKind{QImage::Format_Grayscale8, "jpeg"} << wide << QColor(Qt::black)
                                    << QColor(Qt::white) << keep;
        QTest::newRow("JPEG, smaller than the part that shows")
            << PictureKind{QImage::Format_RGB32, "jpeg"} << QSize(20, 10) << green << red << QSize(20, 10);
    }
    void pictureKindsFromHelper()
    {
        QFETCH(PictureKind, kind);
        QFETCH(QSize, size);
        QFETCH(QColor, corner);
        QFETCH(QColor, rest);
        QFETCH(QSize, shown);
        QTemporaryDir dir;
        const QString path = writeCornerPicture(dir, size, corner, rest, kind);
        // Fails here, and not as a refused picture further down, when the picture could not be
        // written in this format.
        QVERIFY(!path.isEmpty());
        HelperPictures pictures(QStringLiteral(PIKORA_MEDIA_HELPER));
        Decoded decoded;
        pictures.decode(path, recordInto(decoded));
        QTRY_COMPARE_WITH_TIMEOUT(decoded.calls, 1, 10000);
        QVERIFY(decoded.picture.has_value());
        QCOMPARE(decoded.picture->size(), shown);
        const QColor first = decoded.picture->pixelColor(0, 0);
        // The last pixel has to lie outside the corner block. Even at 20 x 10 it does: the block
        // ends at x = 15 and this pixel is at x = 19.
        const QColor last = decoded.picture->pixelColor(shown.width() - 1, shown.height() - 1);
        // The message names the colour with its alpha, so a translucent colour that came back
        // opaque can be recognised.
        QVERIFY2(near(first, corner), qPrintable(first.name(QColor::HexArgb)));
        QVERIFY2(near(last, rest), qPrintable(last.name(QColor::HexArgb)));
    }

    // The helper gets the file the clock opened, whatever bytes its name holds.
    void pictureOfAnyName_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("UTF-8") << QByteArray("テスト.bmp");
        QTest::newRow("Shift_JIS") << QByteArray("\x83\x65\x83\x58\x83\x67.bmp");
        QTest::newRow("EUC-JP") << QByteArray("\xa5\xc6\xa5\xb9\xa5\xc8.bmp");
    }
    void pictureOfAnyName()
    {
        QFETCH(QByteArray, name);
        QTemporaryDir dir;
        const QByteArray native = QFile::encodeName(dir.path()) + '/' + name;
        const QString path = FileName::decode(native);
        // Turning the bytes into a path and back must lose nothing, or the file could not be
        // opened under its own name.
        QCOMPARE(FileName::encode(path), native);
        // Renamed with the system call because Qt's own file name encoding cannot produce each of
        // these names. The picture is first written under an ordinary name.
        QCOMPARE(::rename(QFile::encodeName(writePicture(dir, {20, 10})).constData(), native.constData()), 0);
        // QTemporaryDir removes only what Qt can name.
        const auto removed = qScopeGuard([&native] { ::unlink(native.constData()); });
        HelperPictures pictures(QStringLiteral(PIKORA_MEDIA_HELPER));
        Decoded decoded;
        pictures.decode(path, recordInto(decoded));
        QTRY_COMPARE_WITH_TIMEOUT(decoded.calls, 1, 10000);
        QVERIFY(decoded.picture.has_value());
        QCOMPARE(decoded.picture->pixelColor(0, 0), QColor(Qt::green));
    }

    void brokenPngIsRefused_data()
    {
        QTest::addColumn<qsizetype>("cut"); // bytes kept of the file; -1 for all
        QTest::addColumn<int>("flipped");   // the byte that is changed; -1 for none
        // A PNG starts with 8 bytes of signature and 25 bytes of header chunk, so 20 bytes end in
        // the middle of the header. 300 bytes keep the header and lose most of the pixels.
        QTest::newRow("cut in its header") << qsizetype(20) << -1;
        QTest::newRow("cut in its first rows") << qsizetype(300) << -1;
        // The header chunk's checksum takes up bytes 29 to 32: 8 of signature, 4 of length, 4 of
        // type and 13 of data come before it. Flipping one bit of byte 30 spoils the checksum and
        // leaves the header's values as they were.
        QTest::newRow("header's checksum wrong") << qsizetype(-1) << 30;
    }
    void brokenPngIsRefused()
    {
        QFETCH(qsizetype, cut);
        QFETCH(int, flipped);
        QTemporaryDir dir;
        // Noise compresses badly, so the first rows take many bytes of the file.
        QImage noise(400, 300, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * y) % 253, (x ^ y) & 0xff));
        }
        // Encoded into memory first, so the bytes can be cut or changed before they reach the
        // disk.
        QBuffer encoded;
        encoded.open(QIODevice::WriteOnly);
        QVERIFY(noise.save(&encoded, "png"));
        QByteArray data = cut < 0 ? encoded.data() : encoded.data().left(cut);
        if (flipped >= 0)
            data[flipped] = char(data[flipped] ^ 0x40);
        const QString path = dir.filePath(u"broken.png"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
        // Puts the buffered bytes on the disk before the helper reads the file.
        file.close();

        HelperPictures pictures(QStringLiteral(PIKORA_MEDIA_HELPER));
        Decoded decoded;
        pictures.decode(path, recordInto(decoded));
        QTRY_COMPARE_WITH_TIMEOUT(decoded.calls, 1, 10000);
        // The refusal is still an answer: the callback ran once and brought no picture.
        QVERIFY(!decoded.picture);
    }

    void latestPictureWins()
    {
        QTemporaryDir dir;
        HelperPictures pictures(QStringLiteral(PIKORA_MEDIA_HELPER));
        const QString picture = writePicture(dir, {20, 10});
        Decoded first;
        Decoded second;
        pictures.decode(picture, recordInto(first));
        // Takes the place of the decode just started, whose callback must not run any more. The
        // count for `first` is checked at the very end, so it covers all three decodes that are
        // replaced or cancelled.
        pictures.decode(picture, recordInto(second));
        QTRY_COMPARE(second.calls, 1);
        QVERIFY(second.picture.has_value());

        // A refused file is answered without a helper and ends the decode before it.
        pictures.decode(picture, recordInto(first));
        // The path of a folder serves as the refused file.
        pictures.decode(dir.path(), recordInto(second));
        // The count goes on from the one answer above, so 2 means exactly one more.
        QTRY_COMPARE(second.calls, 2);
        QVERIFY(!second.picture);
        QVERIFY(!pictures.busy());

        pictures.decode(picture, recordInto(first));
        pictures.cancel();
        QVERIFY(!pictures.busy());
        // The cancelled helper has ended and been reaped.
        QVERIFY(Barrier::processesEnded(QStringLiteral(PIKORA_MEDIA_HELPER)));
        // By now the helpers have ended, so an answer to `first` would have been counted.
        QCOMPARE(first.calls, 0);
    }

    void soundFileCheckedBeforeHelperStarts_data()
    {
        QTest::addColumn<QString>("file"); // in the temporary folder, made by the test
        QTest::addColumn<bool>("starts");
        QTest::newRow("WAV") << u"アラーム.wav"_s << true;
        // "テスト.wav" in Shift_JIS: no UTF-8.
        QTest::newRow("Shift_JIS name") << FileName::decode("\x83\x65\x83\x58\x83\x67.wav") << true;
        QTest::newRow("missing") << u"missing.wav"_s << false;
        QTest::newRow("folder") << u"folder.wav"_s << false;
        QTest::newRow("FIFO") << u"fifo.wav"_s << false;
        QTest::newRow("over 64 MB") << u"huge.wav"_s << false;
        QTest::newRow("unreadable") << u"locked.wav"_s << false;
        // An absolute path: QDir::filePath() returns it unchanged, so this row does not name
        // anything in the temporary folder.
        QTest::newRow("/dev/zero") << u"/dev/zero"_s << false;
    }
    void soundFileCheckedBeforeHelperStarts()
    {
        QFETCH(QString, file);
        QFETCH(bool, starts);
        ScriptedSound s(kLogRun);
        const QDir dir(s.dir.path());
        // A name that is not UTF-8, which QTemporaryDir cannot remove.
        const QByteArray native = FileName::isText(file) ? QByteArray() : FileName::encode(dir.filePath(file));
        // Declared after the sound, so it runs before the temporary folder is removed, which would
        // otherwise fail on a folder that is not empty.
        const auto removed = qScopeGuard([&native] {
            if (!native.isEmpty())
                ::unlink(native.constData());
        });
        if (!native.isEmpty()) {
            const int fd = ::open(native.constData(), O_WRONLY | O_CREAT, 0600);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        // The folder, FIFO, huge file and locked file are made for each row, whichever one it
        // names.
        dir.mkdir(u"folder.wav"_s);
        ::mkfifo(QFile::encodeName(dir.filePath(u"fifo.wav"_s)).constData(), 0600);
        QFile huge(dir.filePath(u"huge.wav"_s));
        // One byte over the limit: 67108864 + 1. Resizing leaves a hole in the file, so the 64 MB
        // are not really written.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(64LL * 1024 * 1024 + 1));
        QFile locked(dir.filePath(u"locked.wav"_s));
        QVERIFY(locked.open(QIODevice::WriteOnly));
        locked.setPermissions(QFile::WriteOwner);
        // Root may read a file whatever its permission bits say, so the row would prove nothing.
        // It is run again without those rights, and an empty text means that it passed there.
        if (file == u"locked.wav"_s && Unprivileged::isRoot()) {
            const QString failure = Unprivileged::runCase(QString::fromLatin1(QTest::currentTestFunction()),
                                                          QString::fromLatin1(QTest::currentDataTag()));
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            return;
        }

        const QString path = dir.filePath(file);
        QStringList told;
        s.sound.play(path, [&told](const QString &reason) { told << reason; });
        // Playing from the check on, while the player runs.
        QVERIFY(s.sound.playing());
        // For a refused file this waits until the sound has stopped counting as playing. For an
        // accepted one it is true at once, and the wait for the end follows below.
        QTRY_COMPARE(s.sound.playing(), starts);
        if (starts) {
            QTRY_VERIFY(!s.sound.playing());
            QCOMPARE(contents(s.log), loggedRun(u"play"_s, path));
            QCOMPARE(told, QStringList{});
        } else {
            // The script's one action is to write the log, so no log means that no helper was
            // started.
            QVERIFY(!QFile::exists(s.log));
            // A refused file cannot be heard: told once, naming it.
            QCOMPARE(told.size(), 1);
            QVERIFY2(told.front().contains(path), qPrintable(told.front()));
        }
    }

    void relativeSoundLiesInTheProgramFolder()
    {
        // The working folder is elsewhere: a relative name still names the
        // file in the program folder, beside the helper in the build tree,
        // in the data folder when installed.
        ScriptedSound s(kLogRun);
        // If the working folder were the program folder, the test could not tell which of the two
        // a relative name was looked up in.
        QVERIFY(QDir::current() != QDir(s.dir.path()));
        s.sound.play(QFileInfo(s.wav).fileName());
        QTRY_VERIFY(!s.sound.playing());
        QCOMPARE(contents(s.log), loggedRun(u"play"_s, s.wav));

        const QTemporaryDir data;
        const QString installedWav = QDir(data.path()).filePath(QFileInfo(s.wav).fileName());
        QVERIFY(QFile::copy(s.wav, installedWav));
        // The same helper script, but with a data folder as second argument: the name is now
        // looked up there and not beside the helper.
        HelperSound installed(s.dir.filePath(u"helper"_s), data.path());
        installed.play(QFileInfo(s.wav).fileName());
        QTRY_VERIFY(!installed.playing());
        // Both runs append to the one log, so the line of the first play is still in front.
        QCOMPARE(contents(s.log), loggedRun(u"play"_s, s.wav) + loggedRun(u"play"_s, installedWav));
    }

    void newPlayEndsThePreviousPlayer()
    {
        // exec keeps the process number, so the number the shell logged is that of the sleeping
        // process.
        ScriptedSound s("echo $$ >> \"$LOG\"; exec sleep 60");
        s.sound.play(s.wav);
        // The first player has to have logged itself before the next play ends it; otherwise its
        // line might never come and the count would stay at 1.
        QTRY_COMPARE(lines(s.log).size(), 1);
        s.sound.play(s.wav);
        QTRY_COMPARE(lines(s.log).size(), 2);
        const QStringList pids = lines(s.log);
        // Checked with ended(), which also accepts a process that is dead but not yet reaped.
        QTRY_VERIFY(ended(pids[0]));
        QVERIFY(!ended(pids[1]));
        QVERIFY(s.sound.playing());
    }

    // The helper's owner ends without waiting for it; the helper is killed and
    // reaped all the same, once the events of its end have come.
    void endingTheOwnerEndsItsHelper_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::newRow("sound") << false;
        QTest::newRow("picture") << true;
    }
    void endingTheOwnerEndsItsHelper()
    {
        QFETCH(bool, picture);
        QTemporaryDir dir;
        const QString log = dir.filePath(u"log"_s);
        const QString helper =
            writeHelper(dir, u"helper"_s, "echo $$ >> '" + QFile::encodeName(log) + "'; exec sleep 60");
        const QString file = writePicture(dir, {20, 10});
        // Each owner lives in its own block and is destroyed at the closing brace, while its
        // helper still sleeps. That is the moment under test.
        if (picture) {
            HelperPictures pictures(helper);
            pictures.decode(file, [](std::optional<QImage>) { QFAIL("a cancelled decode was answered"); });
            // Waits until the helper has logged its number, so there is a running process to end
            // and a number to look for.
            QTRY_COMPARE(lines(log).size(), 1);
        } else {
            HelperSound sound(helper);
            // The file is a picture, which makes no difference here: the script sleeps and does
            // not read it.
            sound.play(file);
            QTRY_COMPARE(lines(log).size(), 1);
        }
        const QString proc = u"/proc/"_s + lines(log).constFirst();
        // Stricter than ended(): the entry in /proc disappears only after the dead process was
        // reaped, and for that the event loop has to run on after the owner is gone.
        QTRY_VERIFY2(!QFileInfo::exists(proc), "the helper runs on, or waits to be reaped");
    }

    // The real player without a sound server, on ALSA's default device as a
    // private ALSA configuration defines it: a file that receives the samples,
    // or a card that does not exist. It ends by itself and says how.
    void realPlayerWithoutServer_data()
    {
        QTest::addColumn<QString>("file"); // in the temporary folder
        QTest::addColumn<bool>("device");  // a file device, or none
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("heard"); // the device file holds the sound's samples
        const auto heard = int(MediaHelper::PlayEnd::Heard);
        const auto unplayable = int(MediaHelper::PlayEnd::Unplayable);
        QTest::newRow("WAV to ALSA") << u"ramp.wav"_s << true << heard << true;
        QTest::newRow("WAV, no device") << u"ramp.wav"_s << false << int(MediaHelper::PlayEnd::NoOutput) << false;
        // The header is valid but there is nothing to play, which counts as unplayable and not as
        // heard.
        QTest::newRow("WAV without frames") << u"empty.wav"_s << true << unplayable << false;
        QTest::newRow("not a sound") << u"noise.wav"_s << true << unplayable << false;
        QTest::newRow("missing") << u"missing.wav"_s << true << unplayable << false;
        QTest::newRow("FIFO") << u"fifo.wav"_s << true << unplayable << false;
    }
    void realPlayerWithoutServer()
    {
        QFETCH(QString, file);
        QFETCH(bool, device);
        QFETCH(int, exitCode);
        QFETCH(bool, heard);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        // A ramp of 16-bit samples, which the player hands on as floats.
        constexpr int kFrames = 4000;
        QByteArray samples;
        QByteArray floats;
        for (int i = 0; i < kFrames; ++i) {
            // Runs from -32000 to 3999 x 16 - 32000 = 31984, which stays within 16 bits. All
            // samples differ, so a lost, repeated or swapped one shows.
            const auto sample = qint16(i * 16 - 32000);
            samples.append(reinterpret_cast<const char *>(&sample), sizeof sample);
            // Dividing by a power of two is exact in a float, so the bytes received can be
            // compared without tolerance: -32000 gives -0.9765625.
            const float value = float(sample) / 32768.0f;
            floats.append(reinterpret_cast<const char *>(&value), sizeof value);
        }
        QVERIFY(writeFile(folder.filePath(u"ramp.wav"_s), monoWav(8000, samples)));
        QVERIFY(writeFile(folder.filePath(u"empty.wav"_s), monoWav(8000, {})));
        QVERIFY(writeFile(folder.filePath(u"noise.wav"_s), QByteArray(5000, '\x5a')));
        QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath(u"fifo.wav"_s)).constData(), 0600), 0);
        const QString output = folder.filePath(u"device.raw"_s);
        // The file device writes the raw samples to `output` and passes them on to a null device,
        // so nothing is heard. The other definition names a card that does not exist.
        const QByteArray pcm = device
            ? "{ type file slave.pcm \"null\" format \"raw\" file \"" + QFile::encodeName(output) + "\" }"
            : QByteArray("{ type hw card \"NoSuchCard\" }");
        // The system's configuration is read first, and then its default device is replaced. The
        // exclamation mark overrides the old definition instead of merging with it.
        QVERIFY(writeFile(folder.filePath(u"alsa.conf"_s), "</usr/share/alsa/alsa.conf>\npcm.!default " + pcm + '\n'));
        // Keeps the client library from starting a sound server by itself when it finds none.
        QVERIFY(writeFile(folder.filePath(u"no-autospawn.conf"_s), "autospawn = no\n"));

        QProcess player;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The socket named here does not exist, so a server running on this machine is not used
        // either.
        environment.insert(u"PULSE_SERVER"_s, u"unix:"_s + folder.filePath(u"no-server"_s));
        environment.insert(u"PULSE_CLIENTCONFIG"_s, folder.filePath(u"no-autospawn.conf"_s));
        environment.insert(u"ALSA_CONFIG_PATH"_s, folder.filePath(u"alsa.conf"_s));
        environment.insert(u"XDG_CACHE_HOME"_s, folder.filePath(u"cache"_s));
        player.setProcessEnvironment(environment);
        // Runs the real helper directly with the path as its argument, whereas HelperSound hands
        // over a file it has opened. The helper therefore has to cope with the FIFO and the absent
        // file itself.
        player.start(QStringLiteral(PIKORA_MEDIA_HELPER), {u"play"_s, folder.filePath(file)});
        QVERIFY2(player.waitForFinished(30000), "the player still runs");
        // Checked first, because the exit code means something only after a normal exit.
        QCOMPARE(player.exitStatus(), QProcess::NormalExit);
        QCOMPARE(player.exitCode(), exitCode);
        QFile written(output);
        const QByteArray received = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
        // When heard, 4000 frames of four bytes have to arrive, 16000 in all. Comparing the size
        // first gives a readable failure; the bytes are then compared without printing them.
        QCOMPARE(received.size(), heard ? floats.size() : 0);
        QVERIFY(received == (heard ? floats : QByteArray()));
    }

    // How a run of the helper ended, as MediaProcess reports it.
    void runEnds_data()
    {
        using How = MediaProcess::End::How;
        // The whole file with its first line, and not a body as for writeHelper(), because the
        // last row needs an interpreter of its own.
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<How>("how");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("exits 0 with its output") << QByteArray("#!/bin/sh\necho out") << How::Exited << 0;
        QTest::newRow("exits 3") << QByteArray("#!/bin/sh\nexit 3") << How::Exited << 3;
        // The limit of 0 keeps the crash from leaving a core file.
        QTest::newRow("crashes") << QByteArray("#!/bin/sh\nulimit -c 0\nkill -SEGV $$") << How::Crashed << 0;
        QTest::newRow("hangs past its limit") << QByteArray("#!/bin/sh\nexec sleep 60") << How::TimedOut << 0;
        QTest::newRow("writes too much") << QByteArray("#!/bin/sh\nexec head -c 5000 /dev/zero") << How::TooMuchOutput
                                         << 0;
        // The file exists and may be executed, but its interpreter does not exist, so starting it
        // fails.
        QTest::newRow("cannot start") << QByteArray("#!/nonexistent/interpreter\n") << How::NotStarted << 0;
    }
    void runEnds()
    {
        QFETCH(QByteArray, script);
        QFETCH(MediaProcess::End::How, how);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        const QString helper = dir.filePath(u"helper"_s);
        QFile file(helper);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(script + '\n') > 0);
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        MediaProcess process(helper);
        // A list and not a single value, so that an end reported twice would be noticed.
        std::vector<MediaProcess::End> ends;
        // Only the hanging run meets its limit; the others have time to spare.
        const auto limit = how == MediaProcess::End::How::TimedOut ? std::chrono::milliseconds(500)
                                                                   : std::chrono::milliseconds(60000);
        // The bound of 100 bytes leaves room for "out" and its newline, and 5000 zero bytes go
        // beyond it. start() returns true in every row, even when the helper cannot start: that
        // too is reported through the callback.
        QVERIFY(process.start({}, limit, 100,
                              [&ends](const MediaProcess::End &end) { ends.push_back(end); }));
        QTRY_VERIFY(!process.running());
        QCOMPARE(ends.size(), size_t{1});
        QCOMPARE(ends.front().how, how);
        QCOMPARE(ends.front().exitCode, exitCode);
        // The one run that prints and exits 0 has output to hand over. The run that wrote too much
        // reports none, not even the part within the bound.
        QCOMPARE(ends.front().output, QByteArray(exitCode == 0 && how == MediaProcess::End::How::Exited ? "out\n" : ""));
    }

    // How the helper's play ended, from its exit status: only a play heard
    // to its end passes in silence.
    void unheardPlayIsTold_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason"); // a part of the reason told, empty for none
        QTest::newRow("heard") << QByteArray("exit 0") << QString();
        QTest::newRow("cannot be played") << QByteArray("exit 1") << u"再生できません"_s;
        // The exit status decides the wording: 1 and 3 have reasons of their own, while 2 is told
        // by its number.
        QTest::newRow("no sound output") << QByteArray("exit 3") << u"サウンドサーバーもサウンドデバイスも"_s;
        QTest::newRow("another failure") << QByteArray("exit 2") << u"終了ステータス 2"_s;
        QTest::newRow("crash") << QByteArray("kill -SEGV $$") << u"異常終了"_s;
    }
    void unheardPlayIsTold()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        ScriptedSound s("ulimit -c 0\n" + body);
        QStringList told;
        s.sound.play(s.wav, [&told](const QString &text) { told << text; });
        QTRY_VERIFY(!s.sound.playing());
        // A play that was heard calls nothing; each other row is told exactly once.
        QCOMPARE(told.size(), reason.isEmpty() ? 0 : 1);
        if (!reason.isEmpty())
            QVERIFY2(told.front().contains(reason), qPrintable(told.front()));
    }

    // A play that a newer one ends was not failed by anything: nothing is
    // told of it, while the newer play's end is.
    void playEndedByANewerOneIsNotTold()
    {
        // One script plays both parts. The first run finds no log, writes its number there and
        // sleeps; the next one finds the log and exits with 1 at once.
        ScriptedSound s("if [ ! -e \"$LOG\" ]; then echo $$ > \"$LOG\"; exec sleep 60; fi; exit 1");
        QStringList first;
        QStringList second;
        s.sound.play(s.wav, [&first](const QString &text) { first << text; });
        // The log has to be there before the second play starts, or the second run would take the
        // part of the first and sleep as well.
        QTRY_COMPARE(lines(s.log).size(), 1);
        s.sound.play(s.wav, [&second](const QString &text) { second << text; });
        QTRY_COMPARE(second.size(), 1);
        QTRY_VERIFY(ended(lines(s.log).constFirst()));
        // Delivers whatever is still waiting, so a late word about the first play would be in the
        // list before it is checked.
        QVERIFY(Barrier::eventsDelivered());
        QCOMPARE(first, QStringList{});
    }

    void crashingPlayerIsForgotten()
    {
        ScriptedSound s("echo run >> \"$LOG\"; kill -SEGV $$");
        s.sound.play(s.wav);
        QTRY_VERIFY(!s.sound.playing());
        s.sound.play(s.wav);
        QTRY_VERIFY(!s.sound.playing());
        // Two lines show that the second play started a helper of its own: the crash of the first
        // did not leave the sound stuck as playing.
        QCOMPARE(lines(s.log).size(), 2);
    }

    void missingHelperIsToldOnce()
    {
        QTemporaryDir dir;
        HelperSound sound(dir.filePath(u"pikora-media"_s));
        const QString wav = dir.filePath(u"a.wav"_s);
        // The sound file itself exists, so the helper that is not there is the one thing that can
        // go wrong.
        QFile(wav).open(QIODevice::WriteOnly);
        g_noSoundWarnings = 0;
        const QtMessageHandler previous = qInstallMessageHandler(countNoSound);
        // Played without a callback, so the warning is the only sign of the failure; the second
        // play below passes one.
        sound.play(wav);
        QTRY_VERIFY(!sound.playing());
        QStringList told;
        sound.play(wav, [&told](const QString &text) { told << text; });
        QTRY_VERIFY(!sound.playing());
        // Put back before the comparisons, so that their failure messages are printed as usual.
        qInstallMessageHandler(previous);
        // Two plays failed for the same reason, and the warning came once.
        QCOMPARE(g_noSoundWarnings, 1);
        // An alarm is told each time, whether stderr said it before or not.
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.front().contains(u"pikora-media"_s), qPrintable(told.front()));
    }
};

PIKORA_TEST_MAIN(TestMedia)
#include "tst_media.moc"
