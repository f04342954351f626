/*
 * Runs IniSettingsFile against real files in temporary folders and checks both the Outcome or text
 * it returns and what is then on the disk. One group of tests sends texts through the class,
 * through QSettings and from hand-written bytes, so that reading, writing and the shared INI
 * dialect are checked apart. The other group puts a folder, a FIFO, an oversized file, garbage or
 * missing permissions in the way. Qt Test calls init() before each test function and each data
 * row, so these start with a fresh folder and a path whose parent does not exist yet. A test that
 * wants something at that path must create the parent itself.
 */
#include "support/AsUser.h"
#include "support/FakeClockView.h"
#include "support/OutcomeCheck.h"

#include "platform/settingsfile/IniSettingsFile.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace Settings;

namespace {

// QFile::open() creates a file but not its folder, hence the mkpath(). Its result is not needed:
// without the folder the open fails and the caller gets false. Old contents are cut off, since
// WriteOnly truncates.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file, or a folder at the path, gives an empty array just as an empty file does. Only a
// comparison with non-empty bytes shows that the file is still there.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The settings file itself: what it holds, and paths that are not a usable file.
class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void defaultPathFollowsXdgConfigHome();
    void writtenTextsReadBack_data();
    void writtenTextsReadBack();
    void handWrittenTexts_data();
    void handWrittenTexts();
    void qtAndWeReadEachOthersTexts_data();
    void qtAndWeReadEachOthersTexts();
    void qtReadsOurLoneSurrogates_data();
    void qtReadsOurLoneSurrogates();
    void sectionsKeepTheirCase();
    void writeCreatesTheFolder();
    void removeAllEmptiesTheStore();

    void folderInPlaceOfTheFile();
    void fileInPlaceOfTheFolder();
    void sizeLimit_data();
    void sizeLimit();
    void fifoIsNeverOpened();
    void binaryGarbage_data();
    void binaryGarbage();

    void modesOfWhatTheWriteMakes_data();
    void modesOfWhatTheWriteMakes();
    void failureNamesItsCause_data();
    void failureNamesItsCause();

private:
    // Lives for the whole run, because the environment variables set in initTestCase() point into
    // it.
    QTemporaryDir m_home;
    // Optional so that init() can replace it: QTemporaryDir cannot be assigned, and destroying the
    // old one removes its folder with what the last test left.
    std::optional<QTemporaryDir> m_dir;
    // Lies inside m_dir, so it holds for one test function or data row only.
    QString m_path;
};

// Runs once, before the first test. Both variables lead into m_home, so code that asks for the
// user's folders does not reach those of the person running the tests.
void TestSettingsFile::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(u"config"_s)));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home.path()));
}

void TestSettingsFile::init()
{
    // emplace() destroys the previous folder before it makes the new one.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    // Only the name is composed here; Pikora/ is not created, which lets the write tests start
    // without it.
    m_path = m_dir->filePath(u"Pikora/Pikora.ini"_s);
}

void TestSettingsFile::defaultPathFollowsXdgConfigHome()
{
    // With XDG_CONFIG_HOME=/tmp/t/config the expected path is /tmp/t/config/Pikora/Pikora.ini.
    QCOMPARE(IniSettingsFile::defaultPath(), qEnvironmentVariable("XDG_CONFIG_HOME") + u"/Pikora/Pikora.ini"_s);
}

void TestSettingsFile::writtenTextsReadBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("number") << u"1740"_s;
    // A null QString equals an empty one, but an absent key reads as nullopt and equals neither.
    // The row passes only if the key is stored with an empty value.
    QTest::newRow("empty") << QString();
    QTest::newRow("Japanese") << u"ＭＳ ゴシック"_s;
    QTest::newRow("comma") << u"a,b"_s;
    QTest::newRow("blanks around") << u"  padded "_s;
    QTest::newRow("semicolon") << u"x;y"_s;
    QTest::newRow("equals sign") << u"a=b"_s;
    QTest::newRow("quotes and backslashes") << u"\"C:\\alarm\\wake.wav\""_s;
    // QSettings marks typed values with a leading at sign; here it is plain text and must not be
    // decoded on the way back.
    QTest::newRow("Qt's variant marker") << u"@Variant(x)"_s;
    // Written raw, the break would end the key's line and leave "lines" as a line of its own.
    QTest::newRow("line break") << u"two\nlines"_s;
    QTest::newRow("section brackets") << u"[Form]"_s;
    // Half a surrogate pair has no UTF-8 form: written as a numeric escape.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD800));
    // A hex escape runs on as long as hex digits follow: \xdc00 with a raw "a" behind it would
    // read as \xdc00a. The two characters must be kept apart in the file.
    QTest::newRow("lone low surrogate then a hex digit") << u"x"_s + QChar(0xDC00) + u"a"_s;
    // Both halves are there, but low before high, so neither has a partner and each counts as
    // lone.
    QTest::newRow("pair reversed") << QString(QChar(0xDE00)) + QChar(0xD83D);
    // The emoji is the pair D83D DE00, and another D83D ends the text. The pair must be taken as
    // one character, and the last half must not look for a partner past the end.
    QTest::newRow("whole pair beside a lone half") << u"😀"_s + QChar(0xD83D);
}

// A second object does the reading, so the text has to come from the disk and not from anything
// the writer holds. The key "after" shows that the tested value ends where it should and does not
// swallow the next line.
void TestSettingsFile::writtenTextsReadBack()
{
    QFETCH(QString, text);
    IniSettingsFile writer(m_path);
    QVERIFY_OK(writer.write(u"Section"_s, u"key"_s, text));
    QVERIFY_OK(writer.write(u"Section"_s, u"after"_s, u"next"_s));

    const IniSettingsFile reader(m_path);
    QCOMPARE(reader.read(u"Section"_s, u"key"_s), text);
    QCOMPARE(reader.read(u"Section"_s, u"after"_s), u"next"_s);
}

void TestSettingsFile::handWrittenTexts_data()
{
    // A null value: the key reads as absent.
    QTest::addColumn<QByteArray>("line");
    // A QVariant rather than a QString, so that a row can tell "absent" from "present but empty".
    QTest::addColumn<QVariant>("text");
    QTest::newRow("plain") << QByteArray("key=1740") << QVariant(u"1740"_s);
    QTest::newRow("blanks around the sign") << QByteArray("key = 1740 ") << QVariant(u"1740"_s);
    // Expects a present key with empty text: in Qt 6 a QVariant holding a null QString is not null
    // itself, unlike the bare QVariant() of the absent rows.
    QTest::newRow("empty value") << QByteArray("key=") << QVariant(QString());
    QTest::newRow("unquoted comma") << QByteArray("key=12,34") << QVariant(u"12,34"_s);
    QTest::newRow("trailing comma") << QByteArray("key=12,") << QVariant(u"12,"_s);
    QTest::newRow("quoted comma") << QByteArray("key=\"12,34\"") << QVariant(u"12,34"_s);
    QTest::newRow("UTF-8") << QByteArray("key=ＭＳ ゴシック") << QVariant(u"ＭＳ ゴシック"_s);
    // The whole text after the sign, where QSettings reads a comment or a list.
    QTest::newRow("semicolon after the value") << QByteArray("key=x ; note") << QVariant(u"x ; note"_s);
    QTest::newRow("semicolon in the value") << QByteArray("key=X;Y") << QVariant(u"X;Y"_s);
    QTest::newRow("comma and blank") << QByteArray("key=Foo, Bar") << QVariant(u"Foo, Bar"_s);
    QTest::newRow("comma in a path") << QByteArray("key=/p/Tokyo, 2024.png") << QVariant(u"/p/Tokyo, 2024.png"_s);
    // The quotes go, and with them the blank between the closing quote and the comma; the blank
    // after the comma stays. Without quotes both blanks stay, as in "list with blanks".
    QTest::newRow("quoted parts around a comma") << QByteArray("key=\"a\" , \"b\"") << QVariant(u"a, b"_s);
    QTest::newRow("commented out") << QByteArray("; key=1740") << QVariant();
    // A typed value of Qt's is no text, so the key reads as absent instead of giving its raw form.
    QTest::newRow("Qt's rectangle") << QByteArray("key=@Rect(1 2 3 4)") << QVariant();
    QTest::newRow("other key") << QByteArray("other=1") << QVariant();
    // Qt 5 without a codec wrote non-ASCII characters as \x escapes.
    QTest::newRow("hex escapes") << QByteArray("key=\\x30b4\\x30b7\\x30c3\\x30af") << QVariant(u"ゴシック"_s);
    // Octal 101 is 65, the letter A.
    QTest::newRow("octal escape") << QByteArray("key=a\\101") << QVariant(u"aA"_s);
    QTest::newRow("list with blanks") << QByteArray("key=a , b") << QVariant(u"a , b"_s);
    // A doubled at sign stands for a single one that is text, which keeps it apart from the typed
    // forms.
    QTest::newRow("doubled at sign") << QByteArray("key=@@x") << QVariant(u"@x"_s);
    // The one typed form that is text. The result has three characters: a, NUL, b; the literal
    // keeps its NUL because _s knows the length.
    QTest::newRow("Qt's string form") << QByteArray("key=@String(a\\0b)") << QVariant(u"a\0b"_s);
    QTest::newRow("Qt's variant") << QByteArray("key=@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xf0)") << QVariant();
    QTest::newRow("Qt's byte array") << QByteArray("key=@ByteArray(1740)") << QVariant();
    QTest::newRow("Qt's invalid value") << QByteArray("key=@Invalid()") << QVariant();
    // A marker counts only when it is the whole value. As one item of a list, here and in the next
    // row, it is returned as written.
    QTest::newRow("list holding a variant") << QByteArray("key=1, @Variant(x)") << QVariant(u"1, @Variant(x)"_s);
    QTest::newRow("variant and a comma") << QByteArray("key=@Variant(x), 1") << QVariant(u"@Variant(x), 1"_s);
    QTest::newRow("at sign alone") << QByteArray("key=@home") << QVariant(u"@home"_s);
    QTest::newRow("quotes across lines") << QByteArray("key=\"a\nb\"") << QVariant(u"a\nb"_s);
    // A backslash right before the line break joins the two lines, and neither character is kept.
    QTest::newRow("continued line") << QByteArray("key=a\\\nb") << QVariant(u"ab"_s);
    QTest::newRow("last of two wins") << QByteArray("key=1\nkey=2") << QVariant(u"2"_s);
    // %65 is the letter e, so the name in the file is "key".
    QTest::newRow("escaped key") << QByteArray("k%65y=v") << QVariant(u"v"_s);
    // QSettings reads the digits with QString::toUShort, which takes "0x".
    QTest::newRow("escaped key, digits after 0x") << QByteArray("k%U0x65y=v") << QVariant(u"v"_s);
    // A lone CR must end a line too; otherwise "key" would be part of the value of "other".
    QTest::newRow("line ends of CR") << QByteArray("other=1\rkey=v\r") << QVariant(u"v"_s);
}

// Each row's bytes go under a [Section] header and get a closing line break, so a row holds only
// the lines that matter.
void TestSettingsFile::handWrittenTexts()
{
    QFETCH(QByteArray, line);
    QFETCH(QVariant, text);
    QVERIFY(writeFile(m_path, "[Section]\n" + line + "\n"));

    const std::optional<QString> read = IniSettingsFile(m_path).read(u"Section"_s, u"key"_s);
    // Presence is compared first, since toString() of a null QVariant is an empty string and would
    // make an absent key look like an empty value.
    QCOMPARE(read.has_value(), !text.isNull());
    if (read)
        QCOMPARE(*read, text.toString());
}

void TestSettingsFile::qtAndWeReadEachOthersTexts_data()
{
    // Files of the first release were QSettings' own.
    QTest::addColumn<QString>("text");
    QTest::newRow("Japanese") << u"ＭＳ ゴシック"_s;
    QTest::newRow("Windows path") << u"C:\\alarm\\\"wake\".wav"_s;
    QTest::newRow("comma") << u"a,b"_s;
    QTest::newRow("blanks around") << u" lead and trail "_s;
    QTest::newRow("semicolon") << u"semi;colon"_s;
    QTest::newRow("equals sign") << u"eq=ual"_s;
    QTest::newRow("at sign") << u"@at"_s;
    QTest::newRow("two at signs") << u"@@two"_s;
    QTest::newRow("variant text") << u"@Variant(x)"_s;
    QTest::newRow("tab and line break") << u"a\tb\nc"_s;
    // The length is given because fromUtf16() would otherwise stop at the NUL. The literal is
    // split because \01 would be a single octal escape.
    QTest::newRow("NUL then a digit") << QString::fromUtf16(u"nul\0" "1", 5);
    // Split for the same reason: \x01a would be one hex escape. The file has the same problem, so
    // the "a" must not merge with the escape before it.
    QTest::newRow("control then a hex digit") << u"\x01" "a"_s;
    QTest::newRow("Latin-1") << u"Ümlaut"_s;
    QTest::newRow("outside the BMP") << u"😀 clock"_s;
    QTest::newRow("section brackets") << u"[Form]"_s;
    // Six plain characters, starting with a backslash. Unless the backslash is escaped in the
    // file, they come back as the one character ゴ.
    QTest::newRow("escape as text") << u"\\x30b4"_s;
    QTest::newRow("empty") << QString();
}

// Goes both ways: QSettings writes and we read, then we write and QSettings reads.
void TestSettingsFile::qtAndWeReadEachOthersTexts()
{
    QFETCH(QString, text);
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    {
        // The inner block ends the QSettings object before our class opens the file; sync() writes
        // the values out, and status() then tells whether that worked.
        QSettings qt(m_path, QSettings::IniFormat);
        qt.setValue(u"Section/key"_s, text);
        qt.setValue(u"Section/after"_s, u"next"_s);
        qt.sync();
        QCOMPARE(qt.status(), QSettings::NoError);
    }
    IniSettingsFile file(m_path);
    QCOMPARE(file.read(u"Section"_s, u"key"_s), text);
    QCOMPARE(file.read(u"Section"_s, u"after"_s), u"next"_s);

    // A file of its own, so the text QSettings now finds cannot be the one it wrote itself above.
    const QString ours = m_dir->filePath(u"ours.ini"_s);
    QVERIFY_OK(IniSettingsFile(ours).write(u"Section"_s, u"key"_s, text));
    const QVariant read = QSettings(ours, QSettings::IniFormat).value(u"Section/key"_s);
    // The type matters as well as the text: an unquoted comma would give a QStringList, and a
    // missing key an invalid QVariant whose toString() equals the empty row.
    QCOMPARE(read.typeId(), QMetaType::QString);
    QCOMPARE(read.toString(), text);
}

void TestSettingsFile::qtReadsOurLoneSurrogates_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("high") << QString(QChar(0xD800));
    // The 1 is a hex digit too, so it must not be read as part of the escape \xdfff.
    QTest::newRow("low then a digit") << QString(QChar(0xDFFF)) + u"1"_s;
    // The lone half stands between characters that do have a UTF-8 form; these must survive beside
    // the escape.
    QTest::newRow("in a font name") << u"ＭＳ "_s + QChar(0xDB40) + u" ゴシック"_s;
}

void TestSettingsFile::qtReadsOurLoneSurrogates()
{
    // QSettings itself cannot write these (UTF-8 has no form for them); it
    // reads our escaped form back as the same text, and so do we.
    QFETCH(QString, text);
    IniSettingsFile file(m_path);
    QVERIFY_OK(file.write(u"TFont"_s, u"FontName"_s, text));
    // A second key after the odd text shows that both readers find the end of that value.
    QVERIFY_OK(file.write(u"TFont"_s, u"FontSize"_s, u"12"_s));
    QCOMPARE(IniSettingsFile(m_path).read(u"TFont"_s, u"FontName"_s), text);
    QCOMPARE(QSettings(m_path, QSettings::IniFormat).value(u"TFont/FontName"_s).toString(), text);
    QCOMPARE(QSettings(m_path, QSettings::IniFormat).value(u"TFont/FontSize"_s).toString(), u"12"_s);
}

void TestSettingsFile::sectionsKeepTheirCase()
{
    // "form" holds a label's style, "Form" the picture.
    const QString styleSection = Keys::Label1BackStyle.section.toString();
    const QString styleKey = Keys::Label1BackStyle.name.toString();
    const QString picSection = Keys::Pic.section.toString();
    const QString picKey = Keys::Pic.name.toString();
    // The premise of the test: the two section names differ, but in case alone. If the keys were
    // ever moved, the checks below would otherwise pass without proving anything.
    QCOMPARE_NE(styleSection, picSection);
    QCOMPARE(styleSection.compare(picSection, Qt::CaseInsensitive), 0);

    IniSettingsFile file(m_path);
    QVERIFY_OK(file.write(styleSection, styleKey, u"0"_s));
    QVERIFY_OK(file.write(picSection, picKey, u"/p/x.png"_s));
    QCOMPARE(file.read(styleSection, styleKey), u"0"_s);
    QCOMPARE(file.read(picSection, picKey), u"/p/x.png"_s);
    // Looks up each key in the other section. A store that merged the two spellings would find it
    // there.
    QCOMPARE(file.read(styleSection, picKey), std::nullopt);
    QCOMPARE(file.read(picSection, styleKey), std::nullopt);
    // A spelling that was never written must not match either section.
    QCOMPARE(file.read(styleSection.toUpper(), styleKey), std::nullopt);
}

void TestSettingsFile::writeCreatesTheFolder()
{
    const QString path = m_dir->filePath(u"deep/er/Pikora/Pikora.ini"_s);
    IniSettingsFile file(path);
    // Reading a missing file is no error: the key is absent, and the read leaves no file behind.
    QCOMPARE(file.read(u"Section"_s, u"key"_s), std::nullopt);
    QVERIFY(!QFileInfo::exists(path));

    QVERIFY_OK(file.write(u"Section"_s, u"key"_s, u"v"_s));
    QCOMPARE(file.read(u"Section"_s, u"key"_s), u"v"_s);
    // No lock or temporary file is left beside it.
    QCOMPARE(QFileInfo(path).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"Pikora.ini"_s});
}

// One object is used throughout, so it must not answer from values it held before the removal.
// Whether the file itself is deleted or only emptied is left open; just the reads are checked.
void TestSettingsFile::removeAllEmptiesTheStore()
{
    IniSettingsFile file(m_path);
    // Removing from a store without a file succeeds and does not create one.
    QVERIFY_OK(file.removeAll()); // nothing stored yet
    QVERIFY(!QFileInfo::exists(m_path));

    QVERIFY_OK(file.write(u"One"_s, u"a"_s, u"1"_s));
    QVERIFY_OK(file.write(u"Two"_s, u"b"_s, u"2"_s));
    QVERIFY_OK(file.removeAll());
    QCOMPARE(file.read(u"One"_s, u"a"_s), std::nullopt);
    QCOMPARE(file.read(u"Two"_s, u"b"_s), std::nullopt);

    // Keys come back one by one as they are written again.
    QVERIFY_OK(file.write(u"Two"_s, u"b"_s, u"3"_s));
    // The old entry must not return with the new write, as it would if earlier contents were kept
    // and written out again.
    QCOMPARE(file.read(u"One"_s, u"a"_s), std::nullopt);
    QCOMPARE(file.read(u"Two"_s, u"b"_s), u"3"_s);
}

void TestSettingsFile::folderInPlaceOfTheFile()
{
    // Makes a folder that is itself called Pikora.ini.
    QVERIFY(QDir().mkpath(m_path));
    IniSettingsFile file(m_path);
    QCOMPARE(file.read(u"Section"_s, u"key"_s), std::nullopt);

    const Outcome writeFailure = file.write(u"Section"_s, u"key"_s, u"v"_s);
    QVERIFY(!writeFailure);
    QVERIFY2(writeFailure.reason().contains(m_path), qPrintable(writeFailure.reason()));
    QVERIFY2(writeFailure.reason().contains(u"フォルダー"_s), qPrintable(writeFailure.reason()));

    const Outcome removeFailure = file.removeAll();
    QVERIFY(!removeFailure);
    QVERIFY2(removeFailure.reason().contains(m_path), qPrintable(removeFailure.reason()));
    // The folder is empty, so an rmdir() on it would succeed; removeAll() has to leave it alone.
    QVERIFY(QFileInfo(m_path).isDir());
}

void TestSettingsFile::fileInPlaceOfTheFolder()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    // Takes the name Pikora for a plain file, so the folder that the write needs cannot be made.
    // The message must name this path, where the obstacle is.
    QVERIFY(writeFile(folder, "not a folder"));
    const Outcome failure = IniSettingsFile(m_path).write(u"Section"_s, u"key"_s, u"v"_s);
    QVERIFY(!failure);
    QVERIFY2(failure.reason().contains(folder), qPrintable(failure.reason()));
    QCOMPARE(contentsOf(folder), QByteArray("not a folder"));
}

void TestSettingsFile::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("used");
    // The limit is inclusive: a file of exactly kMaxFileBytes is still read.
    QTest::newRow("at the limit") << IniSettingsFile::kMaxFileBytes << true;
    QTest::newRow("one byte more") << IniSettingsFile::kMaxFileBytes + 1 << false;
}

void TestSettingsFile::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, used);

    // The key comes first and the rest is one long comment line, so only the size decides whether
    // the key is found.
    QByteArray bytes = "[Section]\nkey=v\n;";
    // The start has 17 bytes and the last line break takes one, so size - 18 letters are added: 17
    // + (size - 18) + 1 = size.
    bytes.append(QByteArray(size - bytes.size() - 1, 'x')).append('\n');
    QCOMPARE(bytes.size(), size);
    QVERIFY(writeFile(m_path, bytes));

    IniSettingsFile file(m_path);
    QCOMPARE(file.read(u"Section"_s, u"key"_s).has_value(), used);
    // The row at the limit ends here, as the checks below are about a refused write.
    if (used)
        return;
    // Too large to be read, and so not rewritten either: it stays as it is.
    const Outcome failure = file.write(u"Section"_s, u"key"_s, u"w"_s);
    QVERIFY(!failure);
    QVERIFY2(failure.reason().contains(m_path), qPrintable(failure.reason()));
    QCOMPARE(contentsOf(m_path), bytes);
}

void TestSettingsFile::fifoIsNeverOpened()
{
    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    // mkfifo() does not make parent folders, hence the mkpath() before it.
    QCOMPARE(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);

    // Opening a FIFO without a writer would wait here for ever.
    QElapsedTimer timer;
    timer.start();
    IniSettingsFile file(m_path);
    QCOMPARE(file.read(u"Section"_s, u"key"_s), std::nullopt);
    QVERIFY(!file.write(u"Section"_s, u"key"_s, u"v"_s));
    QVERIFY(!file.removeAll());
    // A blocked open would not even get this far; the bound catches an implementation that waits
    // for a while and then gives up.
    QCOMPARE_LT(timer.elapsed(), 2000);

    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(m_path).constData(), &st), 0);
    // The FIFO is still there: it was neither removed nor replaced by a regular file.
    QVERIFY(S_ISFIFO(st.st_mode));
}

void TestSettingsFile::binaryGarbage_data()
{
    QTest::addColumn<quint32>("seed");
    // Fixed seeds give the same bytes on each run, so a failing row can be repeated by its name.
    for (quint32 seed = 1; seed <= 8; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestSettingsFile::binaryGarbage()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    // Left uninitialized because the loop below sets each byte, with values from 0 to 255.
    QByteArray garbage(64 * 1024, Qt::Uninitialized);
    for (char &byte : garbage)
        byte = static_cast<char>(random.bounded(256));
    QVERIFY(writeFile(m_path, garbage));

    // Start-up on it still gives a real window.
    IniSettingsFile file(m_path);
    SettingsStore store(file);
    FakeClockView clock;
    Module1 module;
    LoadSettings(clock, clock.screenLayout(), store, module, m_dir->path());
    // Whatever the bytes hold, the view must be placed exactly once, with a width and height from
    // 1 to 32767.
    QCOMPARE(clock.placements.size(), size_t{1});
    const QRect placed = clock.placements.front().pixels;
    QVERIFY(placed.width() >= 1 && placed.width() <= 32767);
    QVERIFY(placed.height() >= 1 && placed.height() <= 32767);

    // The next write replaces it with a file that reads back.
    QVERIFY_OK(file.write(u"Section"_s, u"key"_s, u"v"_s));
    QCOMPARE(file.read(u"Section"_s, u"key"_s), u"v"_s);
    // A second write checks that the first one left a file that can be parsed: "key" must survive
    // beside "other".
    QVERIFY_OK(file.write(u"Section"_s, u"other"_s, u"w"_s));
    QCOMPARE(file.read(u"Section"_s, u"key"_s), u"v"_s);
    QCOMPARE(file.read(u"Section"_s, u"other"_s), u"w"_s);
}

void TestSettingsFile::modesOfWhatTheWriteMakes_data()
{
    // Modes before the write (0: not there); the folder is Pikora/ under a
    // folder that does not exist either when the folder is new.
    QTest::addColumn<mode_t>("umask");
    QTest::addColumn<mode_t>("folderBefore");
    QTest::addColumn<mode_t>("fileBefore");
    QTest::addColumn<mode_t>("folderAfter");
    QTest::addColumn<mode_t>("fileAfter");
    QTest::newRow("new, umask 022") << mode_t{022} << mode_t{0} << mode_t{0} << mode_t{0700} << mode_t{0600};
    QTest::newRow("new, umask 0") << mode_t{0} << mode_t{0} << mode_t{0} << mode_t{0700} << mode_t{0600};
    QTest::newRow("new, umask 077") << mode_t{077} << mode_t{0} << mode_t{0} << mode_t{0700} << mode_t{0600};
    // This mask takes the owner's write bit. Modes passed to mkdir() and open() alone would end as
    // 0700 & ~0277 = 0500 and 0600 & ~0277 = 0400, so the expected modes need more than that.
    QTest::newRow("new, umask 0277") << mode_t{0277} << mode_t{0} << mode_t{0} << mode_t{0700} << mode_t{0600};
    QTest::newRow("folder of the user's, new file") << mode_t{022} << mode_t{0755} << mode_t{0} << mode_t{0755}
                                                    << mode_t{0600};
    // What exists already keeps its modes, although the mask 077 would strip the group and other
    // bits from anything newly made.
    QTest::newRow("the user's own modes") << mode_t{077} << mode_t{0750} << mode_t{0644} << mode_t{0750}
                                          << mode_t{0644};
    QTest::newRow("group may write") << mode_t{022} << mode_t{0770} << mode_t{0660} << mode_t{0770}
                                     << mode_t{0660};
}

void TestSettingsFile::modesOfWhatTheWriteMakes()
{
    QFETCH(mode_t, umask);
    QFETCH(mode_t, folderBefore);
    QFETCH(mode_t, fileBefore);
    QFETCH(mode_t, folderAfter);
    QFETCH(mode_t, fileAfter);
    const QString path = m_dir->filePath(u"config/Pikora/Pikora.ini"_s);
    const QString folder = QFileInfo(path).absolutePath();
    const auto modeOf = [](const QString &p) {
        struct stat st {};
        // 07777 stands for a failed stat(). No row expects it, so a missing file or folder fails
        // the comparison.
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t{07777};
    };
    if (folderBefore != 0) {
        QVERIFY(QDir().mkpath(folder));
        // chmod() is not subject to the umask, so the starting mode is exactly the row's, whatever
        // mask the test runs under.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), folderBefore), 0);
    }
    if (fileBefore != 0) {
        QVERIFY(writeFile(path, "[Section]\nold=1\n"));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), fileBefore), 0);
    }

    // The umask belongs to the whole process, so it is changed for the write alone. It is put back
    // before the result is checked, because a failing QVERIFY returns at once and would leave the
    // mask to the tests that follow.
    const mode_t saved = ::umask(umask);
    const Outcome written = IniSettingsFile(path).write(u"Section"_s, u"key"_s, u"v"_s);
    ::umask(saved);
    QVERIFY_OK(written);
    QCOMPARE(modeOf(folder), folderAfter);
    QCOMPARE(modeOf(path), fileAfter);
    // The folder above is checked only if the write had to make it; otherwise mkpath() made it
    // under the test's own mask.
    if (folderBefore == 0)
        QCOMPARE(modeOf(QFileInfo(folder).absolutePath()), mode_t{0700});
}

void TestSettingsFile::failureNamesItsCause_data()
{
    // What stands in the way; whether it only holds for an ordinary user;
    // what the message must name.
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("asUser");
    QTest::addColumn<QString>("cause");
    QTest::newRow("folder in place of the file") << u"folder"_s << false << u"同じ名前のフォルダーがあります"_s;
    QTest::newRow("file in place of the folder") << u"file as folder"_s << false << u"を作成できません"_s;
    QTest::newRow("FIFO") << u"fifo"_s << false << u"通常のファイルではありません"_s;
    QTest::newRow("over 1 MB") << u"large"_s << false << u"大きすぎます"_s;
    // Permission bits do not stop root, so this row and the next make their attempt through
    // AsUser.
    QTest::newRow("read-only file") << u"read-only file"_s << true << u"書き込む権限がありません"_s;
    QTest::newRow("read-only folder") << u"read-only folder"_s << true << u"書き込む権限がありません"_s;
}

void TestSettingsFile::failureNamesItsCause()
{
    QFETCH(QString, state);
    QFETCH(bool, asUser);
    QFETCH(QString, cause);
    const QString folder = QFileInfo(m_path).absolutePath();
    const QByteArray before = "[Section]\nkey=old\n";
    if (state == u"folder") {
        QVERIFY(QDir().mkpath(m_path));
    } else if (state == u"file as folder") {
        QVERIFY(writeFile(folder, before));
    } else if (state == u"fifo") {
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
    } else if (state == u"large") {
        // Over the limit by 20 bytes: 18 from the valid start, the semicolon and the line break.
        QVERIFY(writeFile(m_path, before + ';' + QByteArray(IniSettingsFile::kMaxFileBytes, 'x') + '\n'));
    } else {
        // Both read-only states start from a valid file and then lock one thing: the file with
        // 0444, or its folder with 0555, which can still be entered but takes no new entries.
        QVERIFY(writeFile(m_path, before));
        QVERIFY(AsUser::give(m_dir->path(), AsUser::kFirst));
        const QString target = state == u"read-only file" ? m_path : folder;
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), state == u"read-only file" ? 0444 : 0555), 0);
    }
    // isFile() is false for a FIFO, so the FIFO is not opened here, which would block. In the
    // "file as folder" state the plain file is at the folder's path, and that one is read.
    const QByteArray contents = contentsOf(QFileInfo(m_path).isFile() ? m_path : folder);

    // Two writes through the store, as the clock makes them: each fails, the
    // user is told of the first one only.
    const QString path = m_path;
    // Returns a number because QVERIFY contains a bare return and cannot be used in a lambda with
    // a result: 0 is as expected, 1 means a write went through, 2 means the wrong message or
    // number of messages.
    const auto attempt = [path, cause] {
        IniSettingsFile file(path);
        Settings::SettingsStore store(file);
        QStringList told;
        store.setFailureNotifier([&told](const QString &reason) { told << reason; });
        const Outcome first = store.write(Keys::AlarmTime, u"07:00:00"_s);
        const Outcome second = store.write(Keys::AlarmTime, u"08:00:00"_s);
        if (first || second)
            return 1;
        if (told.size() != 1 || !told.first().contains(cause) || !told.first().contains(path)) {
            // Prints what the user was told, since the 2 alone does not say whether count, cause
            // or path was wrong.
            qWarning("told: %s", qPrintable(told.join(u" | "_s)));
            return 2;
        }
        return 0;
    };
    QCOMPARE(asUser ? AsUser::run(AsUser::kFirst, attempt) : attempt(), 0);
    // The failed writes must leave the old bytes untouched, not cut short or partly replaced.
    QCOMPARE(contentsOf(QFileInfo(m_path).isFile() ? m_path : folder), contents);
}

// Needs no display: the application object is a QCoreApplication, and the one test that loads a
// window layout uses FakeClockView.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
