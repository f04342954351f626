/*
 * Tests LoadSettings() and SaveSettings() against real INI files and a fake window. A list of key
 * and text pairs becomes a file through iniText() and writeStore(); IniSettingsFile and
 * SettingsStore read it, and LoadSettings() passes the result to a FakeClockView and a Module1.
 * describe() turns both into lines of text, so that a whole start can be compared with an expected
 * one. The save tests go the other way and compare the stored text with draggedSnapshot(). init()
 * gives each test function and data row a new temporary folder, on which the path helpers depend.
 */
#include "support/FakeClockView.h"
#include "support/TypedRead.h"

#include "platform/settingsfile/IniSettingsFile.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Settings;

namespace {

// One line of the file: the key and its raw text. The text is not typed, so a test can store what
// the program itself would not write.
struct Stored {
    // Not owned. Entries are matched by this address, so it must point to the object in Keys and
    // not to a copy.
    const KeyId *key;
    QByteArray text;
};
using StoredSet = std::vector<Stored>;

// An INI file with the sections and keys in the order given.
QByteArray iniText(const StoredSet &entries)
{
    QByteArray text;
    QStringView section;
    for (const Stored &entry : entries) {
        // A header is written whenever the section differs from that of the entry before, so
        // entries of one section must stand next to each other or their header appears twice.
        if (entry.key->section != section) {
            if (!text.isEmpty())
                text += '\n';
            section = entry.key->section;
            text += '[' + section.toUtf8() + "]\n";
        }
        // The text goes in without quoting or escaping. A comma or an odd byte thus reaches the
        // reader as the test gave it.
        text += entry.key->name.toUtf8() + '=' + entry.text + '\n';
    }
    return text;
}

// A file written by an earlier run: every key, none at its default.
StoredSet everyKeyStored()
{
    // Positions and sizes are in twips, 15 to the pixel: 1500, -300, 2925 and 720 place the window
    // at 100,-20 with 195x48 pixels. storedSettingsApply() and picture() expect exactly these
    // numbers, so they must change together.
    return {
        {&Keys::AlarmTime, "07:30:00"},
        {&Keys::AlarmFileName, "/home/user/wake up.wav"},
        {&Keys::AlarmSwitch, "1"},
        {&Keys::Left, "1500"},
        {&Keys::Top, "-300"},
        {&Keys::Height, "720"},
        {&Keys::Width, "2925"},
        {&Keys::Temae, "True"},
        {&Keys::FormBackColor, "255"},
        {&Keys::Label1BackColor, "65280"},
        {&Keys::Label1ForeColor, "16711680"},
        {&Keys::Label2BackColor, "12345"},
        {&Keys::Label2ForeColor, "54321"},
        {&Keys::TFontBold, "True"},
        {&Keys::TFontItalic, "False"},
        {&Keys::TFontSize, "11.25"},
        {&Keys::TFontName, "IPAGothic"},
        {&Keys::YFontBold, "True"},
        {&Keys::YFontItalic, "True"},
        {&Keys::YFontSize, "9.5"},
        {&Keys::YFontName, "Noto Sans CJK JP"},
        {&Keys::Label1BackStyle, "0"},
        {&Keys::Label1BorderStyle, "1"},
        {&Keys::Label2BackStyle, "1"},
        {&Keys::Label2BorderStyle, "0"},
        {&Keys::Pic, "/pictures/bg.png"},
    };
}

// Works on a copy. A key already present keeps its place, which keeps its section in one piece; a
// missing key goes to the end, under a new header if the last section is another one.
StoredSet with(StoredSet entries, const KeyId *key, const QByteArray &text)
{
    const auto it = std::find_if(entries.begin(), entries.end(), [key](const Stored &e) { return e.key == key; });
    if (it == entries.end())
        entries.push_back({key, text});
    else
        it->text = text;
    return entries;
}

// Works on a copy as well; a key that is not there leaves the set as it was.
StoredSet without(StoredSet entries, const KeyId *key)
{
    std::erase_if(entries, [key](const Stored &e) { return e.key == key; });
    return entries;
}

// A window whose every setting differs from what the store gives at the first
// start, so that nothing left unset can pass for a default.
FakeClockView untouchedClock()
{
    FakeClockView clock;
    clock.formBackColor = QColor(0x11, 0x11, 0x11);
    // The two empty styles are printed as "unset" by describe(), so a style that start-up forgets
    // to set shows up in the comparison.
    clock.label(LabelId::Time) = {QColor(0x22, 0x22, 0x22), QColor(0x33, 0x33, 0x33), {u"untouched"_s, 99, true, false}, {}, {}};
    clock.label(LabelId::Weekday) = {QColor(0x44, 0x44, 0x44), QColor(0x55, 0x55, 0x55), {u"untouched"_s, 99, true, true}, {}, {}};
    clock.topmostCheck = true;
    // Picture requests are still recorded, but no picture is shown.
    clock.pictureLoads = false;
    return clock;
}

QString fontText(const LabelFont &font)
{
    return u"%1 %2pt bold=%3 italic=%4"_s.arg(font.name).arg(font.size).arg(font.bold).arg(font.italic);
}

// Everything that start-up sets, one line each, for comparisons that name
// the line that differs.
QStringList describe(const FakeClockView &clock, const Module1 &module)
{
    // Expected and actual state pass through this same function, so a line here adds a check to
    // each comparison made with it. A value left out of the list is not checked by those tests.
    QStringList lines{
        u"AlarmTime "_s + module.AlarmTime,
        u"AlarmFile "_s + module.AlarmFile,
        u"AlarmSwitch %1"_s.arg(module.AlarmSwitch),
        u"PicturePath "_s + module.PicturePath,
        u"Start %1,%2 %3x%4 topmost=%5"_s.arg(module.StartLeft)
            .arg(module.StartTop)
            .arg(module.StartWidth)
            .arg(module.StartHeight)
            .arg(module.StartTopmost),
        u"window %1,%2 %3x%4"_s.arg(clock.left).arg(clock.top).arg(clock.width).arg(clock.height),
        u"window colour "_s + clock.formBackColor.name(),
        u"check mark %1"_s.arg(clock.topmostCheck),
        u"on top %1"_s.arg(clock.onTop),
        u"picture "_s + clock.picture,
        u"picture requests "_s + clock.pictureRequests.join(u'|'),
    };
    for (const LabelId id : {LabelId::Time, LabelId::Weekday}) {
        const FakeClockView::Label &label = clock.label(id);
        // The styles are optional in the fake, so "unset" stays distinct from style 0, which is a
        // valid value.
        lines << u"label %1 colours %2/%3 styles %4/%5 font %6"_s.arg(id == LabelId::Time ? u"time"_s : u"weekday"_s)
                     .arg(label.back.name(), label.fore.name())
                     .arg(label.backStyle ? QString::number(*label.backStyle) : u"unset"_s,
                          label.borderStyle ? QString::number(*label.borderStyle) : u"unset"_s)
                     .arg(fontText(label.font));
    }
    // Each placement adds a line of its own. A window placed twice, or not at all, therefore makes
    // the lists differ in length.
    for (const FakeClockView::Placement &placement : clock.placements) {
        const QRect &r = placement.pixels;
        lines << u"placed %1,%2 %3x%4 topmost=%5"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(
                     placement.topmost);
    }
    return lines;
}

// A missing or unreadable file gives the same empty result as an empty one.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Start-up from the settings file, and the snapshot written back to it.
class TestSettingsLoadSave : public QObject {
    Q_OBJECT

private slots:
    void init();

    void firstStartUsesDefaults();
    void storedSettingsApply();
    void faultyValueTakesItsDefault_data();
    void faultyValueTakesItsDefault();
    void picture_data();
    void picture();
    void placement_data();
    void placement();

    void snapshotAfterResetHoldsExactlyItsKeys();
    void snapshotKeepsOtherKeys();
    void snapshotComesBackAtNextStart();

private:
    // A settings file of its own for each call: QSettings caches files by path.
    QString freshPath();
    QString writeStore(const StoredSet &entries);
    // The default argument is built anew for each call and taken by value, so one start cannot
    // leave settings behind for the next.
    QStringList startFrom(const StoredSet &entries, FakeClockView clock = untouchedClock());

    // Optional so that init() can replace the folder; replacing it deletes the old one with its
    // files.
    std::optional<QTemporaryDir> m_dir;
    // Passed to LoadSettings() as the folder of SAMPLE.jpg. It is just a name: the folder is not
    // created, since the fake decides whether a picture loads.
    QString m_programFolder;
    // Not reset by init(), so the numbers keep rising over the whole run.
    int m_files = 0;
};

// Runs before each data row, but after the _data function of that test. Data rows therefore cannot
// use m_programFolder and write "<program>" instead.
void TestSettingsLoadSave::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_programFolder = m_dir->filePath(u"program"_s);
}

QString TestSettingsLoadSave::freshPath()
{
    // Returns a path only; neither the file nor its folder exists yet. firstStartUsesDefaults()
    // depends on that.
    return m_dir->filePath(u"config%1/Pikora/Pikora.ini"_s.arg(++m_files));
}

QString TestSettingsLoadSave::writeStore(const StoredSet &entries)
{
    const QString path = freshPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // QVERIFY cannot be used in a function returning a value, and a test without its file would
    // prove nothing, so a failure ends the run.
    if (!file.open(QIODevice::WriteOnly) || file.write(iniText(entries)) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Performs one complete start and returns it as text. The fake and the module live only as long as
// the call, so callers compare descriptions and not objects.
QStringList TestSettingsLoadSave::startFrom(const StoredSet &entries, FakeClockView clock)
{
    IniSettingsFile file(writeStore(entries));
    SettingsStore store(file);
    Module1 module;
    LoadSettings(clock, clock.screenLayout(), store, module, m_programFolder);
    return describe(clock, module);
}

void TestSettingsLoadSave::firstStartUsesDefaults()
{
    const QString path = freshPath();
    IniSettingsFile file(path);
    SettingsStore store(file);
    // Starting from values unlike the defaults shows that LoadSettings() sets each of them itself.
    FakeClockView clock = untouchedClock();
    Module1 module;
    LoadSettings(clock, clock.screenLayout(), store, module, m_programFolder);

    FakeClockView expected;
    // The defaults 8454016 and 16711935.
    expected.formBackColor = QColor(0x80, 0xFF, 0x80);
    // Time and weekday share the default font and size, but only the time is italic.
    expected.label(LabelId::Time) = {Qt::black, Qt::magenta, {u"ＭＳ ゴシック"_s, 20, false, true}, Qt::OpaqueMode, QFrame::Box};
    expected.label(LabelId::Weekday) = {Qt::black, Qt::magenta, {u"ＭＳ ゴシック"_s, 20, false, false}, Qt::OpaqueMode, QFrame::Box};
    expected.topmostCheck = false;
    // The sample picture is requested although it does not load. The request and the path in the
    // module stay, while the shown picture remains empty.
    expected.pictureRequests = QStringList{m_programFolder + u"/SAMPLE.jpg"_s};
    // The default size of 4125 x 1740 twips gives 275 x 116 pixels.
    expected.placements = {{QRect(0, 0, 275, 116), false}};
    Module1 expectedModule;
    expectedModule.AlarmTime = u"0"_s;
    expectedModule.AlarmSwitch = 0;
    expectedModule.PicturePath = m_programFolder + u"/SAMPLE.jpg"_s;
    expectedModule.StartWidth = 4125;
    expectedModule.StartHeight = 1740;
    QCOMPARE(describe(clock, module), describe(expected, expectedModule));

    // Start-up writes nothing.
    QVERIFY(!QFileInfo::exists(path));
    // Looking for the file must not create its folder either.
    QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));
}

void TestSettingsLoadSave::storedSettingsApply()
{
    const QString path = writeStore(everyKeyStored());
    // Compared again at the end: reading stored settings must leave the file unchanged byte for
    // byte.
    const QByteArray before = contentsOf(path);
    IniSettingsFile file(path);
    SettingsStore store(file);
    FakeClockView clock = untouchedClock();
    clock.pictureLoads = true;
    Module1 module;
    LoadSettings(clock, clock.screenLayout(), store, module, m_programFolder);

    FakeClockView expected;
    expected.left = 1500;
    expected.top = -300;
    expected.width = 2925;
    expected.height = 720;
    // Stored 0x00BBGGRR: 255, 65280, 16711680, 12345 (0x3039), 54321 (0xD431).
    expected.formBackColor = Qt::red;
    // The lowest byte is red: 65280 is 0x00FF00 and gives green, 16711680 is 0xFF0000 and gives
    // blue. Background style 0 is transparent, border style 1 is a box.
    expected.label(LabelId::Time) = {Qt::green, Qt::blue, {u"IPAGothic"_s, 11.25, true, false}, Qt::TransparentMode, QFrame::Box};
    // 12345 is 0x3039, so red is 0x39, green 0x30 and blue 0. 54321 is 0xD431, so red is 0x31 and
    // green 0xD4.
    expected.label(LabelId::Weekday) = {QColor(0x39, 0x30, 0x00), QColor(0x31, 0xD4, 0x00),
                                        {u"Noto Sans CJK JP"_s, 9.5, true, true}, Qt::OpaqueMode, QFrame::NoFrame};
    expected.topmostCheck = true;
    expected.onTop = true;
    expected.picture = u"/pictures/bg.png"_s;
    expected.pictureRequests = QStringList{u"/pictures/bg.png"_s};
    // 1500 / 15 = 100, -300 / 15 = -20, 2925 / 15 = 195 and 720 / 15 = 48. The window is placed
    // once, already on top.
    expected.placements = {{QRect(100, -20, 195, 48), true}};
    Module1 expectedModule;
    expectedModule.AlarmTime = u"07:30:00"_s;
    expectedModule.AlarmFile = u"/home/user/wake up.wav"_s;
    expectedModule.AlarmSwitch = 1;
    expectedModule.PicturePath = u"/pictures/bg.png"_s;
    expectedModule.StartLeft = 1500;
    expectedModule.StartTop = -300;
    expectedModule.StartWidth = 2925;
    expectedModule.StartHeight = 720;
    expectedModule.StartTopmost = true;
    QCOMPARE(describe(clock, module), describe(expected, expectedModule));

    QCOMPARE(contentsOf(path), before);
}

void TestSettingsLoadSave::faultyValueTakesItsDefault_data()
{
    QTest::addColumn<AnyKey>("typedKey");
    QTest::addColumn<QByteArray>("faulty");

    // The largest signed 16-bit value is 32767.
    QTest::newRow("alarm switch beyond 16 bits") << AnyKey(&Keys::AlarmSwitch) << QByteArray("70000");
    QTest::newRow("window colour -1") << AnyKey(&Keys::FormBackColor) << QByteArray("-1");
    // One more than 16777215 (0xFFFFFF), the largest colour of three bytes.
    QTest::newRow("text colour too big") << AnyKey(&Keys::Label2ForeColor) << QByteArray("16777216");
    QTest::newRow("bold maybe") << AnyKey(&Keys::TFontBold) << QByteArray("maybe");
    // The text must be a word such as "True". Were 1 taken as true, the start would equal the
    // stored italic instead of the default upright.
    QTest::newRow("italic as a number") << AnyKey(&Keys::YFontItalic) << QByteArray("1");
    QTest::newRow("font size 0") << AnyKey(&Keys::TFontSize) << QByteArray("0");
    QTest::newRow("font size 501") << AnyKey(&Keys::YFontSize) << QByteArray("501");
    // Taken as hexadecimal this would be 16, and the module would start with 16 instead of 0.
    QTest::newRow("left in hexadecimal") << AnyKey(&Keys::Left) << QByteArray("0x10");
    // QSettings splits an unquoted value at commas into a list, so this one does not arrive as a
    // single text.
    QTest::newRow("left as a list") << AnyKey(&Keys::Left) << QByteArray("12,34");
    QTest::newRow("top empty") << AnyKey(&Keys::Top) << QByteArray("");
    QTest::newRow("background style 2") << AnyKey(&Keys::Label1BackStyle) << QByteArray("2");
    QTest::newRow("border style -1") << AnyKey(&Keys::Label2BorderStyle) << QByteArray("-1");
    QTest::newRow("height in binary") << AnyKey(&Keys::Height) << QByteArray("\x01\x02\xfe\xff\x80", 5);
    QTest::newRow("width garbage") << AnyKey(&Keys::Width) << QByteArray("wide");
    QTest::newRow("width 0") << AnyKey(&Keys::Width) << QByteArray("0");
    // A whole number in itself, but 99999999 / 15 is more than six million pixels, far wider than
    // the desktop.
    QTest::newRow("width 99999999") << AnyKey(&Keys::Width) << QByteArray("99999999");
    QTest::newRow("always on top maybe") << AnyKey(&Keys::Temae) << QByteArray("maybe");
}

void TestSettingsLoadSave::faultyValueTakesItsDefault()
{
    QFETCH(AnyKey, typedKey);
    QFETCH(QByteArray, faulty);
    // with() looks for this address, so the faulty text replaces the stored entry and adds no
    // second one.
    const KeyId *key = &keyId(typedKey);

    // The expected start is not spelled out: it comes from the same file with the default text in
    // place of the faulty one. As the whole description must match, a faulty value may not disturb
    // the other settings either.
    const QStringList withDefault = startFrom(with(everyKeyStored(), key, key->defaultText.toUtf8()));
    QCOMPARE(startFrom(with(everyKeyStored(), key, faulty)), withDefault);
    // The key matters: its stored value and its default start differently.
    QCOMPARE_NE(startFrom(everyKeyStored()), withDefault);
}

void TestSettingsLoadSave::picture_data()
{
    // A null stored picture: the key is absent.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("shown");

    QTest::newRow("absent, no sample") << QVariant() << false << u"<program>/SAMPLE.jpg"_s << false;
    // An absent key falls back to the sample in the program folder, which is shown if it loads.
    QTest::newRow("absent, sample present") << QVariant() << true << u"<program>/SAMPLE.jpg"_s << true;
    // Not null in Qt 6, so the key is stored with an empty text. That means no picture, and the
    // sample does not take its place.
    QTest::newRow("empty") << QVariant(QString()) << false << QString() << false;
    // A stored picture that no longer loads keeps its path in the module and is not replaced by
    // the sample.
    QTest::newRow("deleted file") << QVariant(u"/pictures/gone.png"_s) << false << u"/pictures/gone.png"_s << false;
}

void TestSettingsLoadSave::picture()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, loads);
    QFETCH(QString, path);
    QFETCH(bool, shown);
    path.replace(u"<program>"_s, m_programFolder);

    // The key is removed first so that a null row really leaves it out; other rows add it again at
    // the end, where it stood before.
    StoredSet entries = without(everyKeyStored(), &Keys::Pic);
    if (!stored.isNull())
        entries = with(entries, &Keys::Pic, stored.toString().toUtf8());
    FakeClockView clock;
    clock.pictureLoads = loads;
    IniSettingsFile file(writeStore(entries));
    SettingsStore store(file);
    Module1 module;
    LoadSettings(clock, clock.screenLayout(), store, module, m_programFolder);

    QCOMPARE(module.PicturePath, path);
    // One request and no second attempt with another file. An empty path is requested as well.
    QCOMPARE(clock.pictureRequests, QStringList{path});
    QCOMPARE(clock.picture, shown ? path : QString());
    // Whatever the picture did, the window comes up as stored, on top.
    QCOMPARE(clock.placements, (std::vector<FakeClockView::Placement>{{QRect(100, -20, 195, 48), true}}));
    QVERIFY(clock.topmostCheck);
    QVERIFY(module.StartTopmost);
}

void TestSettingsLoadSave::placement_data()
{
    QTest::addColumn<QRect>("desktop");
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("top");
    QTest::addColumn<QByteArray>("width");
    QTest::addColumn<QByteArray>("height");
    QTest::addColumn<QRect>("placed");

    const QRect fullHd(0, 0, 1920, 1080); // 28800 x 16200 twips
    QTest::newRow("big size") << fullHd << QByteArray("0") << QByteArray("0") << QByteArray("4125")
                              << QByteArray("1740") << QRect(0, 0, 275, 116);
    QTest::newRow("small size") << fullHd << QByteArray("0") << QByteArray("0") << QByteArray("2925")
                                << QByteArray("720") << QRect(0, 0, 195, 48);
    // 4139 / 15 = 275.9 and 1754 / 15 = 116.9: fractions of a pixel are dropped, not rounded.
    QTest::newRow("sizes truncate") << fullHd << QByteArray("0") << QByteArray("0") << QByteArray("4139")
                                    << QByteArray("1754") << QRect(0, 0, 275, 116);
    // Brought back at the designed width, not the stored one.
    QTest::newRow("left beyond the right edge") << fullHd << QByteArray("30000") << QByteArray("0")
                                                << QByteArray("2925") << QByteArray("720")
                                                << QRect((28800 - 4125) / 15, 0, 195, 48);
    // Exactly on the edge is not beyond it: 28800 / 15 = 1920 stays, although no part of the
    // window is then on the desktop.
    QTest::newRow("left at the right edge") << fullHd << QByteArray("28800") << QByteArray("0")
                                            << QByteArray("2925") << QByteArray("720") << QRect(1920, 0, 195, 48);
    // One twip past the edge is enough. The window moves up by the designed height: (16200 - 1740)
    // / 15 = 964.
    QTest::newRow("top beyond the bottom edge") << fullHd << QByteArray("0") << QByteArray("16201")
                                                << QByteArray("2925") << QByteArray("720")
                                                << QRect(0, (16200 - 1740) / 15, 195, 48);
    QTest::newRow("top at the bottom edge") << fullHd << QByteArray("0") << QByteArray("16200")
                                            << QByteArray("2925") << QByteArray("720") << QRect(0, 1080, 195, 48);
    // -20 / 15 = -1.3 and -29 / 15 = -1.9 both become -1; rounding down would give -2.
    QTest::newRow("negative truncates toward zero") << fullHd << QByteArray("-20") << QByteArray("-29")
                                                    << QByteArray("4125") << QByteArray("1740")
                                                    << QRect(-1, -1, 275, 116);
    // Only the right and bottom edges bring a window back: -30000 / 15 = -2000 is kept.
    QTest::newRow("far beyond the left edge stays") << fullHd << QByteArray("-30000") << QByteArray("0")
                                                    << QByteArray("4125") << QByteArray("1740")
                                                    << QRect(-2000, 0, 275, 116);
    // However far beyond: 32767 and 32768 px, the top of 32 bits and past it, past a double.
    const QRect laptop(0, 0, 1280, 800); // 19200 x 12000 twips: the edge rule gives 1005, 684
    // (19200 - 4125) / 15 = 1005 and (12000 - 1740) / 15 = 684. However large the number, it must
    // end at the same edge: a wrap to a negative value or a fall back to 0 would put the window
    // elsewhere.
    for (const char *far : {"491505", "491520", "2147483647", "2147483648", "99999999999999999999", "1e400"}) {
        QTest::addRow("left %s", far) << laptop << QByteArray(far) << QByteArray("0") << QByteArray("4125")
                                      << QByteArray("1740") << QRect(1005, 0, 275, 116);
        QTest::addRow("top %s", far) << laptop << QByteArray("0") << QByteArray(far) << QByteArray("4125")
                                     << QByteArray("1740") << QRect(0, 684, 275, 116);
    }
    // Only below -32767 px, or not a number, is a failed read: the default 0.
    QTest::newRow("leftmost left stays") << laptop << QByteArray("-491505") << QByteArray("-491505")
                                         << QByteArray("4125") << QByteArray("1740")
                                         << QRect(-32767, -32767, 275, 116);
    // -491520 / 15 = -32768, one pixel too far. The top value is below the range of a double and
    // fails in the same way.
    QTest::newRow("below -32767 px") << laptop << QByteArray("-491520") << QByteArray("-1e400")
                                     << QByteArray("4125") << QByteArray("1740") << QRect(0, 0, 275, 116);
    QTest::newRow("not numbers") << laptop << QByteArray("far") << QByteArray("1e") << QByteArray("4125")
                                 << QByteArray("1740") << QRect(0, 0, 275, 116);
    // The desktop is 3200 * 15 = 48000 twips wide, so 30000 is not beyond its edge and the window
    // stays on the second monitor.
    QTest::newRow("second monitor") << QRect(0, 0, 3200, 1080) << QByteArray("30000") << QByteArray("0")
                                    << QByteArray("4125") << QByteArray("1740") << QRect(2000, 0, 275, 116);
    // The edges count from the desktop's origin: (100 + 1920) * 15 = 30300 and (50 + 1080) * 15 =
    // 16950. Both values lie inside, though they exceed the plain width of 28800 and height of
    // 16200.
    QTest::newRow("desktop starting right of zero") << QRect(100, 50, 1920, 1080) << QByteArray("30000")
                                                    << QByteArray("16500") << QByteArray("4125")
                                                    << QByteArray("1740") << QRect(2000, 1100, 275, 116);
    // A size larger than the desktop takes the key's default; the desktop's own size is kept.
    const QRect tiny(0, 0, 200, 100); // 3000 x 1500 twips
    // 3000 / 15 = 200 equals the desktop width and is kept.
    QTest::newRow("width as wide as the desktop") << tiny << QByteArray("0") << QByteArray("0")
                                                  << QByteArray("3000") << QByteArray("720")
                                                  << QRect(0, 0, 200, 48);
    // 3015 / 15 = 201 is one pixel too wide. The default of 275 is used although it is wider
    // still, and the valid height stays as stored.
    QTest::newRow("width wider than the desktop") << tiny << QByteArray("0") << QByteArray("0")
                                                  << QByteArray("3015") << QByteArray("720")
                                                  << QRect(0, 0, 275, 48);
    QTest::newRow("height as high as the desktop") << tiny << QByteArray("0") << QByteArray("0")
                                                   << QByteArray("2925") << QByteArray("1500")
                                                   << QRect(0, 0, 195, 100);
    // 1515 / 15 = 101 is one pixel too high, so the height becomes 116 while the width stays 195.
    QTest::newRow("height higher than the desktop") << tiny << QByteArray("0") << QByteArray("0")
                                                    << QByteArray("2925") << QByteArray("1515")
                                                    << QRect(0, 0, 195, 116);
    // 491505 / 15 = 32767 pixels, a number that is accepted as a position but is larger than this
    // desktop in both directions.
    QTest::newRow("in range but wider than two screens") << QRect(0, 0, 3840, 1080) << QByteArray("0")
                                                         << QByteArray("0") << QByteArray("491505")
                                                         << QByteArray("491505") << QRect(0, 0, 275, 116);
}

void TestSettingsLoadSave::placement()
{
    QFETCH(QRect, desktop);
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, top);
    QFETCH(QByteArray, width);
    QFETCH(QByteArray, height);
    QFETCH(QRect, placed);

    StoredSet entries = with(everyKeyStored(), &Keys::Left, left);
    entries = with(entries, &Keys::Top, top);
    entries = with(entries, &Keys::Width, width);
    entries = with(entries, &Keys::Height, height);
    // The base set stores "True"; this makes the expected placement one that is not on top.
    entries = with(entries, &Keys::Temae, "False");
    FakeClockView clock;
    // Must be set before screenLayout() is called below, as the edges are worked out from this
    // desktop.
    clock.desktop = desktop;
    IniSettingsFile file(writeStore(entries));
    SettingsStore store(file);
    Module1 module;
    LoadSettings(clock, clock.screenLayout(), store, module, m_programFolder);

    QCOMPARE(clock.placements, (std::vector<FakeClockView::Placement>{{placed, false}}));
    QVERIFY(!clock.topmostCheck);
}

namespace {

// A clock after a drag.
FakeClockView draggedClock()
{
    // Width and height are left as the fake has them; the snapshot expects them as 4125 and 1740.
    FakeClockView clock;
    clock.left = -300;
    clock.top = 1500;
    clock.formBackColor = QColor(0x80, 0xFF, 0x80);
    clock.label(LabelId::Time) = {Qt::black, Qt::magenta, {u"ＭＳ ゴシック"_s, 11.25, true, false}, Qt::OpaqueMode, QFrame::Box};
    // The colour (1, 0, 0) shows the byte order: with red in the lowest byte it is stored as 1, in
    // the opposite order it would be 65536.
    clock.label(LabelId::Weekday) = {Qt::white, QColor(1, 0, 0), {u"IPAGothic"_s, 20, false, true}, Qt::OpaqueMode, QFrame::Box};
    return clock;
}

// Its snapshot, in the order of the file.
StoredSet draggedSnapshot()
{
    // Grouped by section as a fresh file holds them: each section where its
    // first key was written, its keys in the order written.
    return {
        {&Keys::Left, "-300"},
        {&Keys::Top, "1500"},
        {&Keys::Height, "1740"},
        {&Keys::Width, "4125"},
        {&Keys::Temae, "False"},
        {&Keys::FormBackColor, "8454016"},
        {&Keys::Label1BackColor, "0"},
        {&Keys::Label1ForeColor, "16711935"},
        {&Keys::Label2BackColor, "16777215"},
        {&Keys::Label2ForeColor, "1"},
        {&Keys::TFontBold, "True"},
        {&Keys::TFontItalic, "False"},
        {&Keys::TFontSize, "11.25"},
        {&Keys::TFontName, "ＭＳ ゴシック"},
        {&Keys::YFontBold, "False"},
        {&Keys::YFontItalic, "True"},
        {&Keys::YFontSize, "20"},
        {&Keys::YFontName, "IPAGothic"},
    };
}

} // namespace

void TestSettingsLoadSave::snapshotAfterResetHoldsExactlyItsKeys()
{
    const QString path = writeStore(everyKeyStored());
    IniSettingsFile file(path);
    SettingsStore store(file);
    // Clears the stored keys first. The alarm, style and picture keys are not part of a snapshot,
    // so after the save they must be gone.
    QVERIFY(store.deleteEntry());
    QVERIFY(SaveSettings(draggedClock(), store));
    // Compares bytes, which also fixes the order in which SaveSettings() writes, the blank lines
    // between sections and the unescaped UTF-8 of the font name.
    QCOMPARE(contentsOf(path), iniText(draggedSnapshot()));
}

void TestSettingsLoadSave::snapshotKeepsOtherKeys()
{
    const StoredSet earlier = everyKeyStored();
    IniSettingsFile file(writeStore(earlier));
    SettingsStore store(file);
    QVERIFY(SaveSettings(draggedClock(), store));

    const StoredSet snapshot = draggedSnapshot();
    // 18 of the 26 stored keys belong to a snapshot; the other 8 are the three alarm keys, the
    // four styles and the picture.
    QCOMPARE(snapshot.size(), size_t{18});
    for (const Stored &entry : earlier) {
        const auto saved = std::find_if(snapshot.begin(), snapshot.end(),
                                        [&entry](const Stored &s) { return s.key == entry.key; });
        // A key in the snapshot must have the new text, any other the text it had before the save.
        const QByteArray expected = saved == snapshot.end() ? entry.text : saved->text;
        QCOMPARE(store.stored(*entry.key), QString::fromUtf8(expected));
    }
}

void TestSettingsLoadSave::snapshotComesBackAtNextStart()
{
    const FakeClockView dragged = draggedClock();
    // No file exists here yet, so the save has to create it along with its folder.
    const QString path = freshPath();
    IniSettingsFile file(path);
    SettingsStore store(file);
    QVERIFY(SaveSettings(dragged, store));

    // Its colours and fonts differ from the dragged clock's, so a match below can come only from
    // the store.
    FakeClockView clock = untouchedClock();
    Module1 module;
    LoadSettings(clock, clock.screenLayout(), store, module, m_programFolder);
    for (const LabelId id : {LabelId::Time, LabelId::Weekday}) {
        QCOMPARE(clock.label(id).labelFont(), dragged.label(id).labelFont());
        QCOMPARE(clock.label(id).backColor(), dragged.label(id).backColor());
        QCOMPARE(clock.label(id).foreColor(), dragged.label(id).foreColor());
    }
    QCOMPARE(clock.backColor(), dragged.backColor());
    // -300 / 15 = -20 and 1500 / 15 = 100. The clock began with its check mark set, so the false
    // here comes from the stored "False".
    QCOMPARE(clock.placements, (std::vector<FakeClockView::Placement>{{QRect(-20, 100, 275, 116), false}}));
}

// Runs without a GUI application, so no display is needed; the tests use colours, rectangles and
// the fake, but no real window.
QTEST_GUILESS_MAIN(TestSettingsLoadSave)
#include "tst_settings_load_save.moc"
