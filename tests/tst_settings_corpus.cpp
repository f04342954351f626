#include "support/FakeClockView.h"
#include "support/OutcomeCheck.h"
#include "support/TypedRead.h"

#include "platform/settingsfile/IniSettingsFile.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointF>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <functional>

using namespace Qt::StringLiterals;
using namespace Settings;

namespace {

const std::array<AnyKey, 26> kAllKeys{
    &Keys::AlarmTime,       &Keys::AlarmFileName,   &Keys::AlarmSwitch,     &Keys::Left,
    &Keys::Top,             &Keys::Height,          &Keys::Width,           &Keys::Temae,
    &Keys::FormBackColor,   &Keys::Label1BackColor, &Keys::Label1ForeColor, &Keys::Label2BackColor,
    &Keys::Label2ForeColor, &Keys::TFontBold,       &Keys::TFontItalic,     &Keys::TFontSize,
    &Keys::TFontName,       &Keys::YFontBold,       &Keys::YFontItalic,     &Keys::YFontSize,
    &Keys::YFontName,       &Keys::Label1BackStyle, &Keys::Label1BorderStyle, &Keys::Label2BackStyle,
    &Keys::Label2BorderStyle, &Keys::Pic,
};

// Every key of the entry holding the same value, section by section.
QByteArray everyKeyHolding(const QByteArray &value)
{
    QByteArray text;
    QStringView section;
    for (const AnyKey &typed : kAllKeys) {
        const KeyId *key = &keyId(typed);
        if (key->section != section) {
            section = key->section;
            text += '[' + section.toUtf8() + "]\n";
        }
        text += key->name.toUtf8() + '=' + value + '\n';
    }
    return text;
}

QByteArray randomBytes(quint32 seed, qsizetype size)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    return bytes;
}

// A value of Qt's typed form nested 40,000 times, about 320 KB.
QByteArray nestedVariant()
{
    QByteArray value = "@Variant(";
    for (int i = 0; i < 40000; ++i)
        value += "\\0\\0\\0\\t";
    return value + ')';
}

QStringList entriesBeside(const QString &path)
{
    return QFileInfo(path).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

using Generator = std::function<QByteArray()>;

} // namespace

Q_DECLARE_METATYPE(Generator)

// Hostile settings files: start-up on them and a write after it.
class TestSettingsCorpus : public QObject {
    Q_OBJECT

private slots:
    void init();

    void everyKeyWithABadValue_data();
    void everyKeyWithABadValue();
    void hostileFileThenWrites_data();
    void hostileFileThenWrites();
    void linesKeptAndReadAsQSettingsReads_data();
    void linesKeptAndReadAsQSettingsReads();

private:
    std::optional<QTemporaryDir> m_dir;
    QString m_path;
};

void TestSettingsCorpus::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(u"Pikora/Pikora.ini"_s);
    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
}

void TestSettingsCorpus::everyKeyWithABadValue_data()
{
    // What a text key reads; a null value: the key's default.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QVariant>("text");
    QTest::newRow("huge allocation") << QByteArray("@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xf0)") << QVariant();
    QTest::newRow("byte array") << QByteArray("@ByteArray(1740)") << QVariant();
    QTest::newRow("rectangle") << QByteArray("@Rect(1 2 3 4)") << QVariant();
    QTest::newRow("invalid") << QByteArray("@Invalid()") << QVariant();
    QTest::newRow("list") << QByteArray("12,34") << QVariant(u"12,34"_s);
    QTest::newRow("full-width digits") << QByteArray("１７４０") << QVariant(u"１７４０"_s);
    // Negative: an edge far beyond the desktop's right or bottom reads as beyond it.
    QTest::newRow("overflowing exponent") << QByteArray("-1e999") << QVariant(u"-1e999"_s);
    QTest::newRow("hexadecimal") << QByteArray("0x10") << QVariant(u"0x10"_s);
    QTest::newRow("not a number") << QByteArray("NaN") << QVariant(u"NaN"_s);
    QTest::newRow("beyond 64 bits") << QByteArray("-99999999999999999999") << QVariant(u"-99999999999999999999"_s);
    QTest::newRow("NUL escape") << QByteArray("1\\0") << QVariant(QString::fromUtf16(u"1\0", 2));
    QTest::newRow("minus alone") << QByteArray("-") << QVariant(u"-"_s);
}

void TestSettingsCorpus::everyKeyWithABadValue()
{
    QFETCH(QByteArray, value);
    QFETCH(QVariant, text);
    QFile out(m_path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(everyKeyHolding(value));
    out.close();

    IniSettingsFile file(m_path);
    SettingsStore store(file);
    for (const AnyKey &typed : kAllKeys) {
        const KeyId *key = &keyId(typed);
        const QString name = key->section.toString() + u'/' + key->name.toString();
        if (!isTextKey(typed))
            QVERIFY2(readTyped(store, typed) == typedDefault(typed), qPrintable(name));
        else if (text.isNull())
            QVERIFY2(store.stored(*key) == std::nullopt, qPrintable(name));
        else
            QVERIFY2(store.stored(*key) == text.toString(), qPrintable(name));
    }

    // Start-up on it gives the designed window.
    FakeClockView clock;
    Module1 module;
    LoadSettings(clock, clock.screenLayout(), store, module, m_dir->path());
    QCOMPARE(clock.placements.size(), size_t{1});
    QCOMPARE(clock.placements.front().pixels, QRect(0, 0, 275, 116));
}

void TestSettingsCorpus::hostileFileThenWrites_data()
{
    // kept: bytes of the hostile file that a write must leave in place.
    QTest::addColumn<Generator>("contents");
    QTest::addColumn<QByteArray>("kept");
    const QByteArray nested = nestedVariant();
    QTest::newRow("nested variants") << Generator([nested] {
        return "[DspPoint]\nWidth=" + nested + "\n[TFont]\nFontName=" + nested + "\n[Alarm]\nFileName=" + nested +
               "\n";
    }) << QByteArray("FileName=@Variant(\\0\\0\\0\\t");
    QTest::newRow("random bytes of 1,024,000") << Generator([] { return randomBytes(7, 1'024'000); })
                                              << QByteArray();
    QTest::newRow("random bytes, another seed") << Generator([] { return randomBytes(11, 1'024'000); })
                                               << QByteArray();
    QTest::newRow("comment up to the limit") << Generator([] {
        return "[Other]\nkeep=me\n;" + QByteArray(IniSettingsFile::kMaxFileBytes - 20, 'c') + '\n';
    }) << QByteArray("[Other]\nkeep=me\n");
    QTest::newRow("quote never closed") << Generator([] {
        return QByteArray("\"never closed\n[DspPoint]\nWidth=2925\n");
    }) << QByteArray();
    QTest::newRow("NULs and CR line ends") << Generator([] {
        return QByteArray("[DspPoint]\rWidth=2925\r\0\0\0garbage\r[x\r", 34);
    }) << QByteArray("\0\0\0garbage", 10);
    QTest::newRow("first release with BOM and CRLF") << Generator([] {
        return QByteArray("\xef\xbb\xbf[DspPoint]\r\nLeft=1500\r\nWidth=2925\r\n\r\n[Other]\r\nx=\"a,b\"\r\n");
    }) << QByteArray("[Other]\r\nx=\"a,b\"\r\n");
    // Every line closes the quote of the line before and opens another.
    QTest::newRow("a quote on each of 500,000 lines") << Generator([] {
        return QByteArray("\"\n").repeated(500'000);
    }) << QByteArray();
    QTest::newRow("250,000 keys outside any section, quote never closed") << Generator([] {
        return QByteArray("a=1\n").repeated(250'000) + "b=\"open\n";
    }) << QByteArray();
    // Half a surrogate pair, as a hand-edited file can hold it: every save
    // still works, and the font name is written in the escaped form.
    QTest::newRow("lone surrogate in the font name") << Generator([] {
        return QByteArray("[TFont]\nFontName=\\xD800\n");
    }) << QByteArray("FontName=\\xd800\n");
    QTest::newRow("tab before a section, blank before a key") << Generator([] {
        return QByteArray("\t[DspPoint]\nWidth=1\n[Alarm]\n AlmSwitch=0\n");
    }) << QByteArray("\t[DspPoint]\n");
}

void TestSettingsCorpus::hostileFileThenWrites()
{
    QFETCH(Generator, contents);
    QFETCH(QByteArray, kept);
    {
        QFile out(m_path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(contents());
    }

    IniSettingsFile file(m_path);
    SettingsStore store(file);
    FakeClockView clock;
    Module1 module;
    LoadSettings(clock, clock.screenLayout(), store, module, m_dir->path());
    QCOMPARE(clock.placements.size(), size_t{1});
    const QRect placed = clock.placements.front().pixels;
    QVERIFY(placed.width() >= 1 && placed.width() <= clock.desktop.width());
    QVERIFY(placed.height() >= 1 && placed.height() <= clock.desktop.height());

    clock.left = -300;
    clock.width = 2925;
    QVERIFY_OK(SaveSettings(clock, store));
    QVERIFY_OK(store.write(Keys::Pic, u"/p/x.png"_s));

    QCOMPARE_LE(QFileInfo(m_path).size(), IniSettingsFile::kMaxFileBytes);
    QCOMPARE(entriesBeside(m_path), QStringList{u"Pikora.ini"_s});
    const IniSettingsFile reread(m_path);
    QCOMPARE(reread.read(u"DspPoint"_s, u"Left"_s), u"-300"_s);
    QCOMPARE(reread.read(u"DspPoint"_s, u"Width"_s), u"2925"_s);
    QCOMPARE(reread.read(u"Form"_s, u"Pic"_s), u"/p/x.png"_s);
    if (!kept.isEmpty()) {
        QFile in(m_path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QVERIFY(in.readAll().contains(kept));
    }
}

namespace {

// A line in Qt's typed form, as QSettings writes a point.
QByteArray qtVariantLine()
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(u"qt.ini"_s);
    {
        QSettings qt(path, QSettings::IniFormat);
        qt.setValue(u"p"_s, QPointF(1.5, 2));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("p="))
            return line;
    }
    return {};
}

// Every key as QSettings reads the file: strings as text, anything else null.
QHash<QString, QVariant> qtReading(const QString &path)
{
    // A copy under a new name: QSettings keeps what it read of a path.
    const QTemporaryDir dir;
    const QString copy = dir.filePath(u"copy.ini"_s);
    QFile::copy(path, copy);
    QSettings qt(copy, QSettings::IniFormat);
    QHash<QString, QVariant> keys;
    for (const QString &key : qt.allKeys()) {
        const QVariant value = qt.value(key);
        keys.insert(key, value.typeId() == QMetaType::QString ? value : QVariant());
    }
    return keys;
}

// The keys as we read them, for the same names.
QHash<QString, QVariant> ourReading(const QString &path, const QStringList &keys)
{
    const IniSettingsFile file(path);
    QHash<QString, QVariant> read;
    for (const QString &key : keys) {
        const qsizetype slash = key.lastIndexOf(u'/');
        const std::optional<QString> text =
                slash < 0 ? file.read(QString(), key) : file.read(key.left(slash), key.sliced(slash + 1));
        read.insert(key, text ? QVariant(*text) : QVariant());
    }
    return read;
}

} // namespace

void TestSettingsCorpus::linesKeptAndReadAsQSettingsReads_data()
{
    // The file before a write of Alarm/AlmSwitch; the lines the write must
    // keep byte for byte.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArrayList>("kept");
    const QByteArray variant = qtVariantLine();
    QTest::newRow("tab before a section") << QByteArray("\t[DspPoint]\nWidth=2925\n")
                                          << QByteArrayList{"\t[DspPoint]\nWidth=2925\n"};
    QTest::newRow("blanks before a key") << QByteArray("[Alarm]\n  AlmSwitch=0\n Time=07:00:00\n")
                                         << QByteArrayList{"\n Time=07:00:00\n"};
    QTest::newRow("blanks before a comment") << QByteArray("[Alarm]\n\t; note\nTime=07:00:00\n")
                                             << QByteArrayList{"[Alarm]\n\t; note\nTime=07:00:00\n"};
    QTest::newRow("BOM before the first section") << QByteArray("\xef\xbb\xbf[DspPoint]\r\nLeft=1500\r\n")
                                                  << QByteArrayList{"\xef\xbb\xbf[DspPoint]\r\nLeft=1500\r\n"};
    QTest::newRow("BOM before a key") << QByteArray("[DspPoint]\n\xef\xbb\xbfLeft=1500\n")
                                      << QByteArrayList{"[DspPoint]\n\xef\xbb\xbfLeft=1500\n"};
    QTest::newRow("BOM before a later section") << QByteArray("[A]\nx=1\n\xef\xbb\xbf[DspPoint]\nLeft=1\n")
                                                << QByteArrayList{"x=1\n\xef\xbb\xbf[DspPoint]\nLeft=1\n"};
    QTest::newRow("typed value") << QByteArray("[Other]\n" + variant + "\n")
                                 << QByteArrayList{"[Other]\n" + variant + "\n"};
    // The quote swallows the rest of the file: its line goes, every later
    // line is kept, the typed one too.
    QTest::newRow("quote never closed in a value")
            << QByteArray("[Alarm]\nTime=\"07:00:00\n[DspPoint]\nWidth=2925\n\t[Other]\n" + variant + "\n;c\n")
            << QByteArrayList{"[DspPoint]\nWidth=2925\n\t[Other]\n" + variant + "\n;c\n"};
    QTest::newRow("quote never closed in a junk line")
            << QByteArray("[Other]\n\"junk\n" + variant + "\n[Alarm]\nTime=07:00:00\n")
            << QByteArrayList{variant + "\n[Alarm]\nTime=07:00:00\n"};
    QTest::newRow("two quotes never closed")
            << QByteArray("[Alarm]\nTime=\"7\n[DspPoint]\nx=\"y\" z\"\nWidth=2925\n")
            << QByteArrayList{"[DspPoint]\n", "Width=2925\n"};
    QTest::newRow("quote in the key that is written")
            << QByteArray("[Alarm]\nAlmSwitch=\"0\n[DspPoint]\nWidth=2925\n")
            << QByteArrayList{"[DspPoint]\nWidth=2925\n"};
}

void TestSettingsCorpus::linesKeptAndReadAsQSettingsReads()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArrayList, kept);
    {
        QFile out(m_path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(before);
    }
    // Before the write we read what QSettings reads.
    const QHash<QString, QVariant> qtBefore = qtReading(m_path);
    QCOMPARE(ourReading(m_path, qtBefore.keys()), qtBefore);

    QVERIFY_OK(IniSettingsFile(m_path).write(u"Alarm"_s, u"AlmSwitch"_s, u"1"_s));
    QFile in(m_path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray after = in.readAll();
    for (const QByteArray &line : kept)
        QVERIFY2(after.contains(line), after.constData());

    // After it QSettings reads the value written, and the two readings agree.
    const QHash<QString, QVariant> qtAfter = qtReading(m_path);
    QCOMPARE(qtAfter.value(u"Alarm/AlmSwitch"_s), QVariant(u"1"_s));
    QCOMPARE(ourReading(m_path, qtAfter.keys()), qtAfter);
    // Every key that QSettings read before and we did not write is still there.
    for (auto it = qtBefore.constBegin(); it != qtBefore.constEnd(); ++it) {
        if (it.key() != u"Alarm/AlmSwitch" && !before.contains('"'))
            QVERIFY2(qtAfter.contains(it.key()), qPrintable(it.key()));
    }
}

QTEST_GUILESS_MAIN(TestSettingsCorpus)
#include "tst_settings_corpus.moc"
