/*
 * Runs the settings store against an in-memory backend to check what typed reads make of absent,
 * malformed and out-of-range texts, when a failed write reaches the failure notifier, and how
 * SaveSettings commits a clock's snapshot. Tests plant raw texts in the backend's map and read
 * them back through SettingsStore. The snapshot tests compare two hand-kept halves, a fake clock's
 * state and the list of texts it must be saved as, which have to be changed together. Each test
 * function builds its own backend and store, so no stored value or failure count carries over.
 */
#include "support/FakeClockView.h"
#include "support/TypedRead.h"

#include "platform/settingsfile/IniSettingsFile.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QHash>
#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;
using namespace Settings;

namespace {

// Map keys, the write log and failingKey all use this form, so they can be compared as plain
// strings.
QString idOf(const QString &section, const QString &key)
{
    return section + u'/' + key;
}

QString idOf(const KeyId &key)
{
    return idOf(key.section.toString(), key.name.toString());
}

// A store in memory that records the writes tried on it and fails on demand.
class ScriptedBackend final : public SettingsBackend {
public:
    QHash<QString, QString> values;
    // Filled before the outcome is known, so it also holds the ids of commits that failed.
    std::vector<QString> attemptedWrites;
    bool failAllWrites = false;
    QString failingKey; // idOf() of a key whose writes fail
    bool failRemoval = false;
    // Numbers the failure texts, so a test can tell from a reason which failed commit it came
    // from.
    int failures = 0;
    // Counts calls, not values: a snapshot of eighteen values saved as one change adds 1.
    int commits = 0;

    // An absent key gives nullopt and a stored empty text gives an empty string; the store's use
    // of defaults hangs on that difference.
    std::optional<QString> read(const QString &section, const QString &key) const override
    {
        const auto it = values.constFind(idOf(section, key));
        if (it == values.constEnd())
            return std::nullopt;
        return *it;
    }

    // A change of several values is stored whole or not at all.
    Outcome commit(std::span<const Value> changed) override
    {
        ++commits;
        // The whole change is judged before a value is stored. Inserting in this first loop would
        // leave the values ahead of the failing key changed.
        bool fails = failAllWrites;
        for (const Value &value : changed) {
            const QString id = idOf(value.section, value.key);
            attemptedWrites.push_back(id);
            fails = fails || id == failingKey;
        }
        if (fails)
            return Failure{u"failure %1"_s.arg(++failures)};
        for (const Value &value : changed)
            values.insert(idOf(value.section, value.key), value.text);
        return {};
    }

    Outcome removeAll() override
    {
        // Leaves the failure counter alone, so the first failed write after a failed removal is
        // still "failure 1".
        if (failRemoval)
            return Failure{u"cannot remove"_s};
        values.clear();
        return {};
    }
};

// Points at one of the constants in Keys and pairs it with the raw text the backend should hold,
// not with the typed value.
struct Entry {
    const KeyId *key;
    QString text;
};

// The snapshot in the order it must be written, for the clock below.
std::vector<Entry> expectedSnapshot()
{
    // The order is part of the expectation, Height before Width included. Label colours show the
    // byte order: QColor(2, 0, 0) is saved as 2 because red is the low byte; with red in the high
    // byte it would be 131072.
    return {
        {&Keys::Left, u"-300"_s},
        {&Keys::Top, u"1500"_s},
        {&Keys::Height, u"720"_s},
        {&Keys::Width, u"2925"_s},
        {&Keys::Temae, u"True"_s},
        {&Keys::FormBackColor, u"8454016"_s},
        {&Keys::Label1BackColor, u"1"_s},
        {&Keys::Label1ForeColor, u"2"_s},
        {&Keys::TFontBold, u"True"_s},
        {&Keys::TFontItalic, u"False"_s},
        {&Keys::TFontSize, u"11.25"_s},
        {&Keys::TFontName, u"ＭＳ ゴシック"_s},
        {&Keys::Label2BackColor, u"3"_s},
        {&Keys::Label2ForeColor, u"16777215"_s},
        {&Keys::YFontBold, u"False"_s},
        {&Keys::YFontItalic, u"True"_s},
        {&Keys::YFontSize, u"20"_s},
        {&Keys::YFontName, u"IPAGothic"_s},
    };
}

// Its values are the source of the texts in expectedSnapshot(), so a change here needs the
// matching change there.
FakeClockView snapshotClock()
{
    FakeClockView clock;
    clock.left = -300;
    clock.top = 1500;
    clock.height = 720;
    clock.width = 2925;
    clock.topmostCheck = true;
    clock.formBackColor = QColor(0x80, 0xFF, 0x80);
    // The two labels differ in each saved value, and bold and italic are opposite within each
    // label, so a mix-up of labels or flags shows in the texts. The background mode and the frame
    // have no entry in the snapshot.
    clock.label(LabelId::Time) = {QColor(1, 0, 0), QColor(2, 0, 0), {u"ＭＳ ゴシック"_s, 11.25, true, false}, Qt::TransparentMode, QFrame::NoFrame};
    clock.label(LabelId::Weekday) = {QColor(3, 0, 0), Qt::white, {u"IPAGothic"_s, 20, false, true}, Qt::TransparentMode, QFrame::NoFrame};
    return clock;
}

} // namespace

// Typed reads, failure reporting, and the order of the snapshot's writes.
class TestSettingsStore : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls the _data slot first and then runs its namesake once for each row.
    void typedReads_data();
    void typedReads();
    void textReads();

    void writeFailureReporting_data();
    void writeFailureReporting();
    void deleteEntryIsSilent();

    void snapshotWritesEighteenKeysInOrder();
    void failedSnapshotKeepsTheOldValues_data();
    void failedSnapshotKeepsTheOldValues();
};

void TestSettingsStore::typedReads_data()
{
    // A null stored value: the key is absent.
    QTest::addColumn<AnyKey>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("absent switch") << AnyKey(&Keys::AlarmSwitch) << QVariant() << QVariant(0);
    QTest::newRow("armed switch") << AnyKey(&Keys::AlarmSwitch) << QVariant(u"1"_s) << QVariant(1);
    // 70000 does not fit in 16 bits and reads as 0. Cutting it to its low 16 bits would give 4464
    // instead.
    QTest::newRow("switch beyond 16 bits") << AnyKey(&Keys::AlarmSwitch) << QVariant(u"70000"_s) << QVariant(0);

    QTest::newRow("absent width") << AnyKey(&Keys::Width) << QVariant() << QVariant(4125);
    QTest::newRow("absent height") << AnyKey(&Keys::Height) << QVariant() << QVariant(1740);
    QTest::newRow("small width") << AnyKey(&Keys::Width) << QVariant(u"2925"_s) << QVariant(2925);
    QTest::newRow("width of one pixel") << AnyKey(&Keys::Width) << QVariant(u"15"_s) << QVariant(15);
    // Sizes are accepted from 15 to 491505, which is 32767 pixels of 15 units. One step outside
    // either end gives the default 4125, not the nearest end.
    QTest::newRow("width below one pixel") << AnyKey(&Keys::Width) << QVariant(u"14"_s) << QVariant(4125);
    QTest::newRow("width zero") << AnyKey(&Keys::Width) << QVariant(u"0"_s) << QVariant(4125);
    QTest::newRow("widest width") << AnyKey(&Keys::Width) << QVariant(u"491505"_s) << QVariant(491505);
    QTest::newRow("width too wide") << AnyKey(&Keys::Width) << QVariant(u"491506"_s) << QVariant(4125);
    QTest::newRow("width huge") << AnyKey(&Keys::Width) << QVariant(u"99999999"_s) << QVariant(4125);
    // A fraction is rounded, not cut off: 1740.6 becomes 1741.
    QTest::newRow("height with fraction") << AnyKey(&Keys::Height) << QVariant(u"1740.6"_s) << QVariant(1741);
    QTest::newRow("garbage height") << AnyKey(&Keys::Height) << QVariant(u"high"_s) << QVariant(1740);

    QTest::newRow("absent left") << AnyKey(&Keys::Left) << QVariant() << QVariant(0);
    QTest::newRow("leftmost left") << AnyKey(&Keys::Left) << QVariant(u"-491505"_s) << QVariant(-491505);
    // The lower end is -491505, or -32767 times 15. Below it a position falls back to 0 and is not
    // held at the end.
    QTest::newRow("left too far") << AnyKey(&Keys::Left) << QVariant(u"-491506"_s) << QVariant(0);
    QTest::newRow("left far below") << AnyKey(&Keys::Left) << QVariant(u"-1e12"_s) << QVariant(0);
    // Far down or right reads as it is, up to the top of 32 bits: the start-up brings it back.
    QTest::newRow("top beyond 32767 px") << AnyKey(&Keys::Top) << QVariant(u"491520"_s) << QVariant(491520);
    // One past the largest 32-bit integer comes back as that largest integer, so the upper side is
    // clamped where the lower side falls back.
    QTest::newRow("top beyond 32 bits") << AnyKey(&Keys::Top) << QVariant(u"2147483648"_s)
                                        << QVariant(2147483647);
    // 1e400 is too large for a double, yet it counts as a very large number and not as garbage, so
    // it gives the upper limit and not 0.
    QTest::newRow("left beyond a double") << AnyKey(&Keys::Left) << QVariant(u"1e400"_s) << QVariant(2147483647);
    QTest::newRow("left not a number") << AnyKey(&Keys::Left) << QVariant(u"far"_s) << QVariant(0);

    // Colours are stored as 0x00BBGGRR: the default 8454016 is 0x80FF80.
    const QVariant defaultBack = QColor(0x80, 0xFF, 0x80);
    QTest::newRow("absent colour") << AnyKey(&Keys::FormBackColor) << QVariant() << defaultBack;
    QTest::newRow("absent text colour") << AnyKey(&Keys::Label2ForeColor) << QVariant() << QVariant(QColor(Qt::magenta));
    QTest::newRow("white") << AnyKey(&Keys::FormBackColor) << QVariant(u"16777215"_s) << QVariant(QColor(Qt::white));
    QTest::newRow("red in the low byte") << AnyKey(&Keys::FormBackColor) << QVariant(u"255"_s) << QVariant(QColor(Qt::red));
    // 16711680 is 255 times 65536, so only the highest of the three colour bytes is filled.
    QTest::newRow("blue in the high byte") << AnyKey(&Keys::Label1ForeColor) << QVariant(u"16711680"_s)
                                           << QVariant(QColor(Qt::blue));
    // 16777216 is one more than three full bytes can hold, so the default is used and the extra
    // bit is not masked away.
    QTest::newRow("colour too big") << AnyKey(&Keys::FormBackColor) << QVariant(u"16777216"_s) << defaultBack;
    // Masking -1 to 24 bits would give white; black shows that the sign is checked first.
    QTest::newRow("negative colour") << AnyKey(&Keys::Label1BackColor) << QVariant(u"-1"_s) << QVariant(QColor(Qt::black));

    const QVariant opaque = QVariant::fromValue(Qt::OpaqueMode);
    const QVariant box = QVariant::fromValue(QFrame::Box);
    QTest::newRow("absent style") << AnyKey(&Keys::Label2BackStyle) << QVariant() << opaque;
    QTest::newRow("transparent") << AnyKey(&Keys::Label2BackStyle) << QVariant(u"0"_s)
                                 << QVariant::fromValue(Qt::TransparentMode);
    QTest::newRow("no border") << AnyKey(&Keys::Label2BorderStyle) << QVariant(u"0"_s)
                               << QVariant::fromValue(QFrame::NoFrame);
    QTest::newRow("border") << AnyKey(&Keys::Label2BorderStyle) << QVariant(u"1"_s) << box;
    // A style that is neither 0 nor 1 is not taken for 0: 2 still gives a box, and -1 an opaque
    // background.
    QTest::newRow("style 2") << AnyKey(&Keys::Label1BorderStyle) << QVariant(u"2"_s) << box;
    QTest::newRow("style -1") << AnyKey(&Keys::Label1BackStyle) << QVariant(u"-1"_s) << opaque;

    QTest::newRow("absent font size") << AnyKey(&Keys::YFontSize) << QVariant() << QVariant(20.0);
    QTest::newRow("quarter points") << AnyKey(&Keys::TFontSize) << QVariant(u"11.25"_s) << QVariant(11.25);
    QTest::newRow("smallest font") << AnyKey(&Keys::TFontSize) << QVariant(u"1"_s) << QVariant(1.0);
    QTest::newRow("largest font") << AnyKey(&Keys::TFontSize) << QVariant(u"500"_s) << QVariant(500.0);
    // Sizes count from 1 to 500 points, both ends included. Outside them the default of 20 is
    // used, so 0.5 does not become 1, nor 501 become 500.
    QTest::newRow("font below 1 point") << AnyKey(&Keys::TFontSize) << QVariant(u"0.5"_s) << QVariant(20.0);
    QTest::newRow("font 0") << AnyKey(&Keys::TFontSize) << QVariant(u"0"_s) << QVariant(20.0);
    QTest::newRow("font 501") << AnyKey(&Keys::YFontSize) << QVariant(u"501"_s) << QVariant(20.0);

    QTest::newRow("absent italic of the time") << AnyKey(&Keys::TFontItalic) << QVariant() << QVariant(true);
    QTest::newRow("absent italic of the weekday") << AnyKey(&Keys::YFontItalic) << QVariant() << QVariant(false);
    QTest::newRow("lower-case false") << AnyKey(&Keys::TFontItalic) << QVariant(u"false"_s) << QVariant(false);
    QTest::newRow("upper-case true") << AnyKey(&Keys::Temae) << QVariant(u"TRUE"_s) << QVariant(true);
    // This key defaults to true, which tells a fall back to the default apart from an unknown word
    // simply read as false.
    QTest::newRow("maybe") << AnyKey(&Keys::TFontItalic) << QVariant(u"maybe"_s) << QVariant(true);
    // In Qt 6 a QVariant that holds a null QString is not null itself, so typedReads() does plant
    // an empty text here: the key is present and reads as false.
    QTest::newRow("empty Boolean") << AnyKey(&Keys::Temae) << QVariant(QString()) << QVariant(false);
}

// One body serves all the kinds of key, since AnyKey carries the key and readTyped() wraps the
// result in a QVariant. The text goes straight into the backend, so a fault in write() cannot
// disturb these rows.
void TestSettingsStore::typedReads()
{
    QFETCH(AnyKey, key);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, expected);

    ScriptedBackend backend;
    if (!stored.isNull())
        backend.values.insert(idOf(keyId(key)), stored.toString());
    const SettingsStore store(backend);
    QCOMPARE(readTyped(store, key), expected);
}

void TestSettingsStore::textReads()
{
    ScriptedBackend backend;
    const SettingsStore store(backend);
    // With nothing stored, these two keys give their own default, Pic gives the fallback passed by
    // the caller, and stored() applies no default at all.
    QCOMPARE(store.read(Keys::AlarmTime), u"0"_s);
    QCOMPARE(store.read(Keys::TFontName), u"ＭＳ ゴシック"_s);
    QCOMPARE(store.read(Keys::Pic, u"/p/SAMPLE.jpg"_s), u"/p/SAMPLE.jpg"_s);
    QCOMPARE(store.stored(Keys::Pic), std::nullopt);

    // An empty text is a value, not an absent key.
    backend.values.insert(idOf(Keys::Pic), QString());
    // The blanks must survive the read. The store was built and read before these values went in,
    // so the reads below also show that it does not hold on to an earlier answer.
    backend.values.insert(idOf(Keys::AlarmTime), u" 7:30 "_s);
    QCOMPARE(store.read(Keys::Pic, u"/p/SAMPLE.jpg"_s), QString());
    QCOMPARE(store.stored(Keys::Pic), QString());
    QCOMPARE(store.read(Keys::AlarmTime), u" 7:30 "_s);
}

void TestSettingsStore::writeFailureReporting_data()
{
    // One letter per write: S succeeds, F fails and the store reports it,
    // C fails and its caller reports it.
    QTest::addColumn<QString>("writes");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<QString>("lastFailure");

    QTest::newRow("successes tell nothing") << u"SS"_s << QStringList() << QString();
    QTest::newRow("first failure is told") << u"SF"_s << QStringList{u"failure 1"_s} << u"failure 1"_s;
    QTest::newRow("told once per run") << u"FFF"_s << QStringList{u"failure 1"_s} << u"failure 3"_s;
    // The one telling is spent on the first failure; the success between does not bring it back,
    // so failure 2 reaches only the caller.
    QTest::newRow("a success does not rearm") << u"FSF"_s << QStringList{u"failure 1"_s} << u"failure 2"_s;
    QTest::newRow("caller's failures are not told") << u"CC"_s << QStringList() << u"failure 2"_s;
    // Failures are numbered whether told or not: C takes number 1 silently, so the first one told
    // is number 2.
    QTest::newRow("caller's failure leaves the telling") << u"CF"_s << QStringList{u"failure 2"_s} << u"failure 2"_s;
    QTest::newRow("caller's failure after telling") << u"FC"_s << QStringList{u"failure 1"_s} << u"failure 2"_s;
}

void TestSettingsStore::writeFailureReporting()
{
    QFETCH(QString, writes);
    QFETCH(QStringList, told);
    QFETCH(QString, lastFailure);

    ScriptedBackend backend;
    SettingsStore store(backend);
    QStringList notified;
    store.setFailureNotifier([&notified](const QString &reason) { notified.append(reason); });

    QString lastReason;
    for (const QChar step : writes) {
        // F and C fail alike in the backend and differ only in the report argument, so any
        // difference in the telling comes from the store.
        backend.failAllWrites = step != u'S';
        const Report report = step == u'C' ? Report::ByCaller : Report::FirstFailureOfRun;
        // The same text is written at each step. In FSF the last write must therefore reach the
        // backend although the text is already stored, or it could not fail.
        const Outcome written = store.write(Keys::Pic, u"/p/x.png"_s, report);
        QCOMPARE(written.ok(), step == u'S');
        if (!written)
            lastReason = written.reason();
    }
    QCOMPARE(notified, told);
    QCOMPARE(lastReason, lastFailure);
}

void TestSettingsStore::deleteEntryIsSilent()
{
    ScriptedBackend backend;
    backend.values.insert(idOf(Keys::Pic), u"/p/x.png"_s);
    SettingsStore store(backend);
    int notified = 0;
    store.setFailureNotifier([&notified](const QString &) { ++notified; });

    backend.failRemoval = true;
    // The caller learns of the failure from the returned outcome alone.
    QVERIFY(!store.deleteEntry());
    QCOMPARE(notified, 0);
    QCOMPARE(store.stored(Keys::Pic), u"/p/x.png"_s);

    // The failed removal did not use up the telling of the first failed write.
    backend.failAllWrites = true;
    // No report argument is given, and the failure is told, so telling is the default.
    QVERIFY(!store.write(Keys::Pic, QString()));
    QCOMPARE(notified, 1);

    backend.failRemoval = false;
    // A failed removal does not block a later one, and afterwards the key is absent, not empty.
    QVERIFY(store.deleteEntry());
    QCOMPARE(store.stored(Keys::Pic), std::nullopt);
}

void TestSettingsStore::snapshotWritesEighteenKeysInOrder()
{
    ScriptedBackend backend;
    SettingsStore store(backend);
    const FakeClockView clock = snapshotClock();
    QVERIFY(SaveSettings(clock, store));

    std::vector<QString> expectedOrder;
    for (const Entry &entry : expectedSnapshot()) {
        expectedOrder.push_back(idOf(*entry.key));
        QCOMPARE(store.stored(*entry.key), entry.text);
    }
    // Whole sequences are compared, so a missing, extra, repeated or misplaced write fails here
    // even if the stored texts are right.
    QCOMPARE(backend.attemptedWrites, expectedOrder);
    QCOMPARE(backend.values.size(), qsizetype{18});
    // One commit for all the values is what lets a backend keep or refuse the snapshot as a whole.
    QCOMPARE(backend.commits, 1);
}

void TestSettingsStore::failedSnapshotKeepsTheOldValues_data()
{
    QTest::addColumn<AnyKey>("failing");
    // The position matters: when the last key fails, a backend that stored values one by one would
    // already have changed the seventeen before it.
    QTest::newRow("first") << AnyKey(&Keys::Left);
    QTest::newRow("middle") << AnyKey(&Keys::TFontSize);
    QTest::newRow("last") << AnyKey(&Keys::YFontName);
}

void TestSettingsStore::failedSnapshotKeepsTheOldValues()
{
    QFETCH(AnyKey, failing);

    const std::vector<Entry> snapshot = expectedSnapshot();
    ScriptedBackend backend;
    // No entry of the snapshot has the text "old", so a single new value that slips through is
    // noticed.
    for (const Entry &entry : snapshot)
        backend.values.insert(idOf(*entry.key), u"old"_s);
    backend.failingKey = idOf(keyId(failing));
    SettingsStore store(backend);
    int notified = 0;
    store.setFailureNotifier([&notified](const QString &) { ++notified; });

    // The backend's reason must come back through SaveSettings unchanged, besides being told once
    // to the notifier.
    QCOMPARE(SaveSettings(snapshotClock(), store).reason(), u"failure 1"_s);
    QCOMPARE(notified, 1);
    QCOMPARE(backend.commits, 1);

    // One change: a failure at any key leaves every key as it was.
    for (const Entry &entry : snapshot)
        QCOMPARE(store.stored(*entry.key), u"old"_s);

    // A second snapshot tries again but tells nobody twice.
    QVERIFY(!SaveSettings(snapshotClock(), store));
    QCOMPARE(notified, 1);
}

// Sets up a QCoreApplication, so the tests run without a display, but no test here may create a
// widget.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
