#include "support/FakeClockView.h"
#include "support/OutcomeCheck.h"
#include "support/TypedRead.h"

#include "platform/ports/SettingsBackend.h"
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
#include <vector>

using namespace Qt::StringLiterals;
using namespace Settings;

namespace {

// Both the text of everyKeyHolding() and the loop that checks it walk this array, so a key left
// out here is neither written nor checked. Keys of one section stand together to share one header.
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
    // Starts null, so the first key with a named section gets a header. The comparison below is
    // case-sensitive: "form" and "Form" become two sections.
    QStringView section;
    for (const AnyKey &typed : kAllKeys) {
        const KeyId *key = &keyId(typed);
        if (key->section != section) {
            section = key->section;
            text += '[' + section.toUtf8() + "]\n";
        }
        // The value goes in raw, without quotes or escapes, so the parser meets exactly the bytes
        // of the row: 0x10 for Keys::Pic gives the line Pic=0x10 under [Form].
        text += key->name.toUtf8() + '=' + value + '\n';
    }
    return text;
}

QByteArray randomBytes(quint32 seed, qsizetype size)
{
    // A fixed seed gives the same bytes on every run, so a failing row can be repeated.
    // bounded(256) yields 0 to 255, which covers line ends, quotes and NUL too.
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
    // The doubled backslashes put escapes in the file, not the bytes themselves: 8 characters a
    // level, so 40,000 levels make 320,000 characters, plus 10 for the wrapper.
    for (int i = 0; i < 40000; ++i)
        value += "\\0\\0\\0\\t";
    return value + ')';
}

QStringList entriesBeside(const QString &path)
{
    // Hidden and System are needed to see dot files, and on Unix also FIFOs, sockets and broken
    // links; a leftover of any kind then shows up in the list.
    return QFileInfo(path).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

using Generator = std::function<QByteArray()>;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Makes the function type usable as a test column. The macro specialises a Qt template and so must
// stand outside the anonymous namespace. Rows carry a function instead of bytes, so the large
// contents are mostly built when their row runs.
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
    void handEditedFileSavedOnce_data();
    void handEditedFileSavedOnce();
    void fuzzedFilesSavedOnce();

private:
    std::optional<QTemporaryDir> m_dir;
    QString m_path;
};

void TestSettingsCorpus::init()
{
    // Destroying the previous QTemporaryDir deletes its folder with all contents, so no row sees
    // the file of the row before.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(u"Pikora/Pikora.ini"_s);
    // QFile does not create missing folders, and the tests write their raw file before any
    // IniSettingsFile could make one.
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
    // The QFile lives on to the end of the function, so its destructor would flush too late for
    // the reads below.
    out.close();

    IniSettingsFile file(m_path);
    SettingsStore store(file);
    // Three expectations: a key that is not text falls back to its default for each row; a text
    // key is absent when the row's text is null, and otherwise holds that text unchanged. Absence
    // is checked through stored(), because a default would look the same as a stored value.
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
    // Checked before front(), which is undefined on an empty container; QCOMPARE leaves the
    // function when it fails.
    QCOMPARE(clock.placements.size(), size_t{1});
    // Position and size come from defaults alone, so the rectangle is the same for all rows.
    QCOMPARE(clock.placements.front().pixels, QRect(0, 0, 275, 116));
}

void TestSettingsCorpus::hostileFileThenWrites_data()
{
    // kept: bytes of the hostile file that a write must leave in place.
    QTest::addColumn<Generator>("contents");
    QTest::addColumn<QByteArray>("kept");
    // Captured by value below, because the generator runs after this function has returned. The
    // copies share one buffer until the text is put together, about 960 KB for the three keys.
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
        // The text around the filler is 18 bytes, so the file ends 2 bytes below the limit. The
        // new keys cannot fit beside the whole comment, which is why only the lines of [Other] are
        // listed as kept.
        return "[Other]\nkeep=me\n;" + QByteArray(IniSettingsFile::kMaxFileBytes - 20, 'c') + '\n';
    }) << QByteArray("[Other]\nkeep=me\n");
    QTest::newRow("quote never closed") << Generator([] {
        return QByteArray("\"never closed\n[DspPoint]\nWidth=2925\n");
    }) << QByteArray();
    QTest::newRow("NULs and CR line ends") << Generator([] {
        // Without the explicit length the byte array would end at the first NUL, after 22 bytes.
        return QByteArray("[DspPoint]\rWidth=2925\r\0\0\0garbage\r[x\r", 34);
    }) << QByteArray("\0\0\0garbage", 10);
    QTest::newRow("first release with BOM and CRLF") << Generator([] {
        // The kept bytes include their CRLF: a write may not convert the line ends of lines it
        // does not own.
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
        // Upper-case D800 goes in and lower-case d800 is expected, so the check passes only if the
        // save has written the line anew.
        return QByteArray("[TFont]\nFontName=\\xD800\n");
    }) << QByteArray("FontName=\\xd800\n");
    QTest::newRow("tab before a section, blank before a key") << Generator([] {
        // The header must keep its tab although the Width below it is replaced by 2925.
        return QByteArray("\t[DspPoint]\nWidth=1\n[Alarm]\n AlmSwitch=0\n");
    }) << QByteArray("\t[DspPoint]\n");
}

// Start-up must survive the file, and the following save must succeed and leave a file that still
// reads back. An empty kept means that no old bytes are asked for.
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
    // Only bounds are checked, since some rows supply a size of their own and others leave the
    // default.
    QVERIFY(placed.width() >= 1 && placed.width() <= clock.desktop.width());
    QVERIFY(placed.height() >= 1 && placed.height() <= clock.desktop.height());

    // A negative position also shows that the sign survives the way to the file and back.
    clock.left = -300;
    clock.width = 2925;
    QVERIFY_OK(SaveSettings(clock, store));
    QVERIFY_OK(store.write(Keys::Pic, u"/p/x.png"_s));

    // A file over the limit is not read at all, so a save that went past it would lose every
    // setting at the next start.
    QCOMPARE_LE(QFileInfo(m_path).size(), IniSettingsFile::kMaxFileBytes);
    QCOMPARE(entriesBeside(m_path), QStringList{u"Pikora.ini"_s});
    // A new object, so the values come from disk and not from anything the writer holds.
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
    // A folder of its own, because QTest calls the data function before init() has set m_path. The
    // inner scope matters as well: the QSettings destructor is what writes the file.
    const QTemporaryDir dir;
    const QString path = dir.filePath(u"qt.ini"_s);
    {
        QSettings qt(path, QSettings::IniFormat);
        // QPointF and not QPoint, which QSettings would store in the readable @Point form.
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
        // The key stays in the map with a null value, so we must read it as absent. An unquoted
        // comma makes a list in QSettings and would end up null here while we read text; the rows
        // of this comparison hold none.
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
        // Alarm/AlmSwitch splits at 5 into section and key. A name without a slash stands outside
        // any section and is looked up under an empty one.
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
    // The quote holds the rest of the file: it is closed at the end of the
    // file, and every line is kept, the typed one too.
    QTest::newRow("quote never closed in a value")
            << QByteArray("[Alarm]\nTime=\"07:00:00\n[DspPoint]\nWidth=2925\n\t[Other]\n" + variant + "\n;c\n")
            << QByteArrayList{"[DspPoint]\nWidth=2925\n\t[Other]\n" + variant + "\n;c\n"};
    QTest::newRow("quote never closed in a junk line")
            << QByteArray("[Other]\n\"junk\n" + variant + "\n[Alarm]\nTime=07:00:00\n")
            << QByteArrayList{variant + "\n[Alarm]\nTime=07:00:00\n"};
    QTest::newRow("two quotes never closed")
            << QByteArray("[Alarm]\nTime=\"7\n[DspPoint]\nx=\"y\" z\"\nWidth=2925\n")
            << QByteArrayList{"[DspPoint]\n", "Width=2925\n"};
    // The lines that the written key's quote held stay, as comments.
    QTest::newRow("quote in the key that is written")
            << QByteArray("[Alarm]\nAlmSwitch=\"0\n[DspPoint]\nWidth=2925\n")
            << QByteArrayList{";[DspPoint]\n;Width=2925\n"};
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
    // The names come from QSettings, so a key that only we find would not be noticed here.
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
        // Files with quotes are left out because dropping an open quote changes the keys: a Time
        // that had swallowed the rest of the file goes, and the lines after it become keys.
        if (it.key() != u"Alarm/AlmSwitch" && !before.contains('"'))
            QVERIFY2(qtAfter.contains(it.key()), qPrintable(it.key()));
    }
}

namespace {

// What QSettings makes of a file: every key's value, and the file's status.
struct QtView {
    QHash<QString, QVariant> values;
    QSettings::Status status = QSettings::NoError;
};

QtView qtView(const QByteArray &bytes)
{
    // A path of its own each time: QSettings keeps what it read of a path.
    const QTemporaryDir dir;
    const QString path = dir.filePath(u"qt.ini"_s);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
    }
    QSettings qt(path, QSettings::IniFormat);
    QtView view;
    // allKeys() parses every section; value() alone parses only one. An
    // empty key, or one with a leading, trailing or double '/' ([] makes
    // one), is listed, but value() cannot look it up.
    for (const QString &key : qt.allKeys()) {
        const bool reachable =
                !key.isEmpty() && !key.startsWith(u'/') && !key.endsWith(u'/') && !key.contains(u"//");
        view.values.insert(key, reachable ? qt.value(key) : QVariant(u"(listed only)"_s));
    }
    view.status = qt.status();
    return view;
}

QString pathOf(const KeyId &key)
{
    return key.section.toString() + u'/' + key.name.toString();
}

// What the clock reads of each of its keys.
QHash<QString, std::optional<QString>> clockView(const QString &path)
{
    const IniSettingsFile file(path);
    QHash<QString, std::optional<QString>> read;
    for (const AnyKey &typed : kAllKeys) {
        const KeyId &key = keyId(typed);
        read.insert(pathOf(key), file.read(key.section.toString(), key.name.toString()));
    }
    return read;
}

// The settings file, remembering what was committed to it.
class RecordingFile final : public SettingsBackend {
public:
    explicit RecordingFile(const QString &path) : m_file(path) {}
    [[nodiscard]] std::optional<QString> read(const QString &section, const QString &key) const override
    {
        return m_file.read(section, key);
    }
    [[nodiscard]] Outcome commit(std::span<const Value> values) override
    {
        for (const Value &value : values)
            m_written.insert(value.section + u'/' + value.key, value.text);
        return m_file.commit(values);
    }
    [[nodiscard]] Outcome removeAll() override { return m_file.removeAll(); }
    [[nodiscard]] const QHash<QString, QString> &written() const { return m_written; }

private:
    IniSettingsFile m_file;
    QHash<QString, QString> m_written;
};

QString shown(const QVariant &value)
{
    if (!value.isValid())
        return u"(none)"_s;
    if (value.typeId() == QMetaType::QStringList)
        return u"list ["_s + value.toStringList().join(u"|"_s) + u']';
    return QString::fromLatin1(value.metaType().name()) + u" \""_s + value.toString() + u'"';
}

QString shown(const std::optional<QString> &value)
{
    return value ? u'"' + *value + u'"' : u"(none)"_s;
}

// How the clock saves: the snapshot of its place and look, or the one key of
// a dialog's OK.
enum class Save { Snapshot, Picture };

// Start-up on the file, then one save, as the clock makes them. Each problem names its kind before a colon: a key that neither
// wrote reads otherwise after the save, in QSettings ("qt") or in the clock
// ("clock"); a written key that does not read back ("written"); QSettings'
// status changed ("status"); the save failed ("save").
QStringList saveChangesOnlyWhatItWrites(const QString &path, const QByteArray &bytes, Save save = Save::Snapshot)
{
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return {u"save: the file could not be made"_s};
    }
    const QtView qtBefore = qtView(bytes);
    const QHash<QString, std::optional<QString>> clockBefore = clockView(path);

    RecordingFile file(path);
    SettingsStore store(file);
    FakeClockView clock;
    Module1 module;
    LoadSettings(clock, clock.screenLayout(), store, module, QFileInfo(path).absolutePath());
    const Outcome saved = save == Save::Snapshot ? SaveSettings(clock, store)
                                                 : store.write(Keys::Pic, u"/p/Tokyo, 2024.png"_s);
    if (!saved)
        return {u"save: "_s + saved.reason()};

    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {u"save: the file cannot be read"_s};
    const QtView qtAfter = qtView(in.readAll());
    const QHash<QString, std::optional<QString>> clockAfter = clockView(path);
    const QHash<QString, QString> &written = file.written();

    QStringList problems;
    QSet<QString> keys(qtBefore.values.keyBegin(), qtBefore.values.keyEnd());
    keys.unite(QSet<QString>(qtAfter.values.keyBegin(), qtAfter.values.keyEnd()));
    for (const QString &key : keys) {
        if (written.contains(key))
            continue;
        const QVariant before = qtBefore.values.value(key);
        const QVariant after = qtAfter.values.value(key);
        if (qtBefore.values.contains(key) != qtAfter.values.contains(key) || before != after)
            problems << u"qt: %1 was %2, is %3"_s.arg(key, shown(before), shown(after));
    }
    for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
        const QVariant qt = qtAfter.values.value(it.key());
        if (qt.typeId() != QMetaType::QString || qt.toString() != *it || clockAfter.value(it.key()) != *it) {
            problems << u"written: %1 is \"%2\", QSettings reads %3, the clock %4"_s.arg(
                    it.key(), *it, shown(qt), shown(clockAfter.value(it.key())));
        }
    }
    if (qtBefore.status != qtAfter.status)
        problems << u"status: was %1, is %2"_s.arg(qtBefore.status).arg(qtAfter.status);
    for (auto it = clockBefore.constBegin(); it != clockBefore.constEnd(); ++it) {
        if (!written.contains(it.key()) && clockAfter.value(it.key()) != *it)
            problems << u"clock: %1 was %2, is %3"_s.arg(it.key(), shown(*it), shown(clockAfter.value(it.key())));
    }
    return problems;
}

// The bytes as C would write them, for a message.
QString escaped(const QByteArray &bytes)
{
    QString text;
    for (const char c : bytes) {
        const auto byte = static_cast<uchar>(c);
        if (c == '\n')
            text += u"\\n"_s;
        else if (c == '\r')
            text += u"\\r"_s;
        else if (c == '\\')
            text += u"\\\\"_s;
        else if (byte < 0x20 || byte >= 0x7f)
            text += u"\\x%1"_s.arg(byte, 2, 16, QChar(u'0'));
        else
            text += QLatin1Char(c);
    }
    return text;
}

// A hand-edited settings file from a small grammar: sections of the clock
// and others, in other cases, empty, unclosed, [General] and [%General];
// keys of the clock, others, and the clock's written under [General];
// values quoted, unclosed, with escapes, commas, ';', typed forms, non-ASCII
// and invalid UTF-8, continued lines; comments, blanks and junk lines;
// LF or CRLF; a byte order mark, a missing last line end, a trailing '\'.
QByteArray fuzzedFile(quint32 seed)
{
    static const std::array<QByteArray, 26> kSections{
            "Alarm",   "DspPoint", "DspColor",  "TFont",     "YFont",      "form",       "youbi",  "Form",
            "Extra",   "General",  "general",   "%General",  "",           "dsppoint",   "DSPCOLOR", " DspPoint ",
            "Dsp%50oint", "TFONT", "Form] tail", "Ex\"tra", "DspPoint\\Sub", "DspColor", "Form", "DspPoint",
            "DspPoint] ; c", "\tDspColor"};
    static const std::array<QByteArray, 24> kKeys{
            "Left",          "Top",           "Height",         "Width",   "Temae",     "FormBackColor",
            "Label1ForeColor", "FontName",    "FontSize",       "Bold",    "Pic",       "Time",
            "AlmSwitch",     "BackStyle",     "note",           "x",       " Left ",    "le%66t",
            "DspPoint/Temae", "DspPoint\\Left", "TFont/FontName", "Form/Pic", "DspPoint%2FTemae", "Le\"ft"};
    static const std::array<QByteArray, 41> kValues{
            "1500",           "-300",           "True",           "false",         "\"quoted\"",
            "\"unclosed",     "a, b",           "Foo, Bar",       "X;Y",           "x ; note",
            "\"a,b\"",        "C:\\\\dir\\\\f.wav", "\\x30b4\\x30b7", "a\\101",      "@Rect(1 2 3 4)",
            "@@at",           "ＭＳ ゴシック",  "/p/Tokyo, 2024.png", "\xff\xfe", "\xe3\x81",
            "line\\",         "\"two\nlines\"", "",               "  padded  ",    "\"\"",
            "a\\",            "@Variant(\\0\\0\\0\\x2)", "12,34",  "\"a\" , \"b\"", "\\\"",
            "8421504",        "\"x;y\" ; c",    "@String(s)",     "a\\tb",         "\t255\t",
            "ＭＳ Ｐゴシック, 12", "\"a\\\r\nb\"",   "a\\\r\n",      "\"",             "\\", "a\\\r"};
    static const std::array<QByteArray, 7> kComments{"; comment", ";", "  ; indented", "# hash", "; \"quote",
                                                     ";[DspPoint]", "; back\\"};
    static const std::array<QByteArray, 6> kJunk{"junk", "\"junk", "[", "=novalue", "text\\", "a\"b=c"};

    QRandomGenerator random(seed);
    const auto pick = [&random](const auto &list) { return list[random.bounded(static_cast<int>(list.size()))]; };
    const QByteArray eol = random.bounded(4) == 0 ? "\r\n" : "\n";
    QByteArray file;
    if (random.bounded(12) == 0)
        file += "\xef\xbb\xbf";
    const int lines = 3 + random.bounded(14);
    for (int i = 0; i < lines; ++i) {
        const int kind = random.bounded(12);
        if (kind < 2) {
            file += '[' + pick(kSections) + (random.bounded(10) == 0 ? "" : "]");
        } else if (kind == 2) {
            file += pick(kComments);
        } else if (kind == 3) {
            file += random.bounded(2) == 0 ? "" : "  ";
        } else if (kind == 4 && random.bounded(2) == 0) {
            file += pick(kJunk);
        } else {
            QByteArray value = pick(kValues);
            if (random.bounded(5) == 0)
                value += pick(kValues);
            file += pick(kKeys) + (random.bounded(6) == 0 ? " = " : "=") + value;
        }
        file += random.bounded(25) == 0 ? QByteArray(eol == "\n" ? "\r\n" : "\n") : eol;
    }
    if (random.bounded(8) == 0)
        file += '\\';
    else if (random.bounded(6) == 0)
        file.chop(eol.size());
    return file;
}

} // namespace

void TestSettingsCorpus::handEditedFileSavedOnce_data()
{
    // The file before start-up and a save of the snapshot; what the clock
    // reads of some keys at start-up (null: absent); bytes the saved file holds.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QVariantList>("texts");
    QTest::addColumn<QByteArrayList>("kept");
    // As QSettings reads it, the quote holds the second picture, which stays held.
    QTest::newRow("an unclosed quote swallows a later picture")
            << QByteArray("[Form]\nPic=\n[Extra]\nnote=\"unclosed\n[Form]\nPic=/p/blue.png\n")
            << QStringList{u"Form/Pic"_s} << QVariantList{QString()}
            << QByteArrayList{"[Form]\nPic=\n[Extra]\nnote=\"unclosed\n[Form]\nPic=/p/blue.png\n\"\n"};
    // QSettings reads these three as a list and as a value and a comment.
    QTest::newRow("unquoted comma in a font name")
            << QByteArray("[TFont]\nFontName=Foo, Bar\nFontSize=12\n") << QStringList{u"TFont/FontName"_s}
            << QVariantList{u"Foo, Bar"_s} << QByteArrayList{"FontName=\"Foo, Bar\"\nFontSize=12\n"};
    QTest::newRow("unquoted comma in a picture")
            << QByteArray("[Form]\nPic=/p/Tokyo, 2024.png\n") << QStringList{u"Form/Pic"_s}
            << QVariantList{u"/p/Tokyo, 2024.png"_s} << QByteArrayList{"[Form]\nPic=/p/Tokyo, 2024.png\n"};
    QTest::newRow("semicolon in a font name")
            << QByteArray("[TFont]\nFontName=X;Y\nFontSize=12\n") << QStringList{u"TFont/FontName"_s}
            << QVariantList{u"X;Y"_s} << QByteArrayList{"FontName=\"X;Y\"\nFontSize=12\n"};
    // [] is a section named "": its keys start with '/'.
    QTest::newRow("empty section header")
            << QByteArray("[]\nTemae=True\nDspPoint/Temae=True\n") << QStringList{u"DspPoint/Temae"_s}
            << QVariantList{QVariant()} << QByteArrayList{"[]\nTemae=True\nDspPoint/Temae=True\n"};
    // QSettings reads [General] before [DspPoint], whatever their order in the file.
    QTest::newRow("key under [General] and under its section")
            << QByteArray("[DspPoint]\nTemae=False\n[General]\nDspPoint/Temae=True\n")
            << QStringList{u"DspPoint/Temae"_s} << QVariantList{u"False"_s}
            << QByteArrayList{"[General]\nDspPoint/Temae=True\n"};
    QTest::newRow("key only under [General]")
            << QByteArray("[General]\nDspPoint/Temae=True\n") << QStringList{u"DspPoint/Temae"_s}
            << QVariantList{u"True"_s} << QByteArrayList{"[General]\nDspPoint/Temae=True\n"};
    QTest::newRow("file ending in a backslash")
            << QByteArray("[DspColor]\nFormBackColor=255\nnote=x\\") << QStringList{u"DspColor/FormBackColor"_s}
            << QVariantList{u"255"_s} << QByteArrayList{"FormBackColor=255\nnote=x\\\n"};
    QTest::newRow("file ending in an escaped line end")
            << QByteArray("[DspColor]\nFormBackColor=255\nnote=x\\\r\n") << QStringList{u"DspColor/FormBackColor"_s}
            << QVariantList{u"255"_s} << QByteArrayList{"FormBackColor=255\nnote=x\\\r\n\n"};
    QTest::newRow("comments kept")
            << QByteArray("; my clock\n[DspPoint]\n; where it stands\nLeft=1500 ; twips\n[Form]\nPic=/p/a.png ; mine\n"
                          "[Other]\nk=\"open\n")
            << QStringList{u"DspPoint/Left"_s, u"Form/Pic"_s} << QVariantList{u"1500 ; twips"_s, u"/p/a.png ; mine"_s}
            << QByteArrayList{"; my clock\n[DspPoint]\n; where it stands\n", "[Form]\nPic=/p/a.png ; mine\n",
                              "[Other]\nk=\"open\n"};
    // The lines that the quote held stay as comments.
    QTest::newRow("the written key's quote never closed")
            << QByteArray("[DspPoint]\nTemae=\"True\n[Other]\nk=1\n") << QStringList{u"DspPoint/Temae"_s}
            << QVariantList{u"True\n[Other]\nk=1\n"_s} << QByteArrayList{"Temae=False\n;[Other]\n;k=1\n"};
    QTest::newRow("sections in other cases")
            << QByteArray("[dsppoint]\nTemae=True\n[DSPPOINT]\nLeft=1\n") << QStringList{u"DspPoint/Temae"_s}
            << QVariantList{QVariant()} << QByteArrayList{"[dsppoint]\nTemae=True\n[DSPPOINT]\nLeft=1\n"};
}

void TestSettingsCorpus::handEditedFileSavedOnce()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, keys);
    QFETCH(QVariantList, texts);
    QFETCH(QByteArrayList, kept);
    QVERIFY(writeFile(m_path, before));
    const QHash<QString, std::optional<QString>> read = clockView(m_path);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const std::optional<QString> text = read.value(keys[i]);
        QCOMPARE(text ? QVariant(*text) : QVariant(), texts[i]);
    }

    const QStringList problems = saveChangesOnlyWhatItWrites(m_path, before);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"\n"_s)));
    QFile in(m_path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray after = in.readAll();
    for (const QByteArray &bytes : kept)
        QVERIFY2(after.contains(bytes), qPrintable(escaped(after)));
    // No section gains a second block.
    QCOMPARE(after.count("[DspColor]"), before.count("[DspColor]") + (before.contains("[DspColor]") ? 0 : 1));
}

void TestSettingsCorpus::fuzzedFilesSavedOnce()
{
    constexpr quint32 kFiles = 520;
    QMap<QString, int> filesByKind;
    int failed = 0;
    QStringList shownFailures;
    for (quint32 seed = 1; seed <= kFiles; ++seed) {
        const QByteArray bytes = fuzzedFile(seed);
        const QStringList problems =
                saveChangesOnlyWhatItWrites(m_path, bytes, seed % 4 == 0 ? Save::Picture : Save::Snapshot);
        if (problems.isEmpty())
            continue;
        ++failed;
        QSet<QString> kinds;
        for (const QString &problem : problems)
            kinds.insert(problem.section(u':', 0, 0));
        for (const QString &kind : kinds)
            ++filesByKind[kind];
        if (shownFailures.size() < 4 || problems.first().startsWith(u"save"))
            shownFailures << u"file %1: %2\n  %3"_s.arg(seed).arg(escaped(bytes), problems.join(u"\n  "_s));
    }
    QStringList counts;
    for (auto it = filesByKind.constBegin(); it != filesByKind.constEnd(); ++it)
        counts << u"%1 %2"_s.arg(it.key()).arg(*it);
    qInfo("%d of %u fuzzed files read otherwise after one save (%s)", failed, kFiles,
          qPrintable(counts.join(u", "_s)));
    QVERIFY2(failed == 0, qPrintable(shownFailures.join(u"\n"_s)));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSettingsCorpus)
#include "tst_settings_corpus.moc"
