#include "support/FakeClockView.h"
#include "support/OutcomeCheck.h"
#include "support/TypedRead.h"

#include "platform/settingsfile/IniSettingsFile.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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
    QTest::newRow("overflowing exponent") << QByteArray("1e999") << QVariant(u"1e999"_s);
    QTest::newRow("hexadecimal") << QByteArray("0x10") << QVariant(u"0x10"_s);
    QTest::newRow("not a number") << QByteArray("NaN") << QVariant(u"NaN"_s);
    QTest::newRow("beyond 64 bits") << QByteArray("99999999999999999999") << QVariant(u"99999999999999999999"_s);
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
    LoadSettings(clock, store, module, m_dir->path());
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
    LoadSettings(clock, store, module, m_dir->path());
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

QTEST_GUILESS_MAIN(TestSettingsCorpus)
#include "tst_settings_corpus.moc"
