// The alarm dialog: load step, check box, file click, "ＯＫ" and "キャンセル".
#include "support/Barrier.h"
#include "support/FileListClick.h"
#include "support/FakeVolumes.h"
#include "support/ModalAnswer.h"
#include "support/NativeFile.h"
#include "support/RecordingSound.h"
#include "support/TestEnvironment.h"

#include "dialogs/AlmFrm.h"
#include "dialogs/ChooserPanel.h"
#include "platform/files/FileName.h"
#include "platform/settingsfile/IniSettingsFile.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>

#include <memory>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The message constants are compared whole with what the dialog shows, so a change of wording,
// character width or punctuation there has to be repeated here. The space that ends kWaveMessage
// counts too.
const QString kTimeMessage = u"時刻の指定が正しくありません。"_s;
const QString kWaveMessage = u"WAVEﾌｧｲﾙの指定が正しくありません｡ "_s;
const QString kUsb = u"/media/usb"_s;
const QString kUnstorableMessage = u"このファイル名は設定に保存できない文字を含んでいます。名前を変えてから選んでください。"_s;

// Remembers every write; the write of failingKey fails.
class RecordingBackend final : public SettingsBackend {
public:
    using Write = std::tuple<QString, QString, QString>;

    // Reads find no value for any key, so a dialog on this backend can't pick up settings from it;
    // the alarm it shows comes from Module1.
    [[nodiscard]] std::optional<QString> read(const QString &, const QString &) const override { return {}; }
    // Records the whole batch first and reports the failure afterwards. A key that fails therefore
    // still appears in writes, and the expected lists in okWritesInOrderAndStopsAtAFailure end
    // with the failing key.
    [[nodiscard]] Outcome commit(std::span<const Value> values) override
    {
        bool fails = false;
        for (const Value &value : values) {
            writes.emplace_back(value.section, value.key, value.text);
            // Once one value has matched, the batch stays failed whatever follows it. An empty
            // failingKey matches none of the alarm's keys, so every write succeeds.
            fails = fails || value.key == failingKey;
        }
        if (fails)
            return Failure{u"disk full"_s};
        return {};
    }
    [[nodiscard]] Outcome removeAll() override { return {}; }

    QString failingKey;
    std::vector<Write> writes;
};

// An alarm dialog opened in a program folder of its own, with a settings file
// of its own that starts empty.
struct Alarm {
    // Members are built in the order they are declared: the path needs config, the backend needs
    // the path and the store needs the backend. Keep that order when adding or moving a member.
    QTemporaryDir program;
    QTemporaryDir config;
    QString ini = config.filePath(u"Pikora.ini"_s);
    IniSettingsFile file{ini};
    Settings::SettingsStore store{file};
    RecordingSound sound;
    // The order of the list matters: closedWhileADriveCheckRuns picks index 1 in the drive box and
    // expects the check of kUsb.
    FakeVolumes volumes{{u"/"_s, kUsb}};
    Module1 module;
    // A QPointer turns null when the form is destroyed. closes() waits for that, and it makes the
    // delete in the destructor harmless after a dialog has already gone.
    QPointer<AlmFrm> form;

    Alarm()
    {
        // The alarm that is running before the dialog opens. No test types this time or clicks
        // this file, so an unchanged module can be told from a changed one.
        module.AlarmTime = u"12:00:00"_s;
        module.AlarmFile = program.filePath(u"old.wav"_s);
        module.AlarmSwitch = 1;
        // Empty files are enough, as the sound is recorded rather than played from them. Their
        // number is the default of listed in open().
        for (const QString &name : {u"old.wav"_s, u"Alarm.WAV"_s})
            QVERIFY(QFile(program.filePath(name)).open(QIODevice::WriteOnly));
    }

    // The body runs before the members are destroyed, so a form still open goes away while the
    // module, store, sound and volumes it works with exist.
    ~Alarm() { delete form.data(); }

    // Form_Load() fills the boxes from the module, so a test has to change the module before this
    // call. The store is a parameter so that a test can put a RecordingBackend behind the dialog.
    void open(Settings::SettingsStore &with, int listed = 2)
    {
        form = new AlmFrm(module, with, sound, volumes, program.path());
        form->Form_Load();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // Polls until the list holds exactly the expected entries, because a click before that
        // could miss its file. A test that adds a file to the folder has to pass the higher count,
        // as nameThatIsNotUtf8 does with 2 + 1 = 3.
        QTRY_COMPARE(form->chooser->File1->count(), listed);
    }
    void open(int listed = 2) { open(store, listed); }

    void clickFile(const QString &name) const { clickFileEntry(form->chooser->File1, name); }

    // The alarm section as the settings file holds it.
    [[nodiscard]] QStringList storedAlarm() const
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.beginGroup(u"Alarm"_s);
        QStringList entries;
        for (const QString &key : settings.childKeys())
            entries << key + u'=' + settings.value(key).toString();
        return entries;
    }

    // Runs the event loop until the form is destroyed, since a deferred delete needs the loop to
    // take effect. It gives false on a timeout; after true, form is null and must not be used.
    [[nodiscard]] bool closes() const { return QTest::qWaitFor([this] { return form.isNull(); }); }
};

} // namespace

// Each test builds its own Alarm, adjusts the module or the folder, opens the dialog and works its
// widgets. It then compares up to four results: the running alarm in the module, the settings
// file, the sounds played and the message box. Functions ending in _data supply the rows for the
// test of the same name. A ModalAnswer has to exist before the click that may raise a box, because
// a modal box holds up click() until it is answered.
class TestDialogsAlarm : public QObject {
    Q_OBJECT

private slots:
    void formLoad_data()
    {
        QTest::addColumn<qint16>("alarmSwitch");
        QTest::addColumn<int>("checkState");
        QTest::newRow("off") << qint16(0) << int(Qt::Unchecked);
        QTest::newRow("armed") << qint16(1) << int(Qt::Checked);
        QTest::newRow("grayed") << qint16(2) << int(Qt::PartiallyChecked);
        // Only 0, 1 and 2 are check box states; any other number, here 5, has to load as
        // unchecked.
        QTest::newRow("not a check box value") << qint16(5) << int(Qt::Unchecked);
    }
    void formLoad()
    {
        QFETCH(qint16, alarmSwitch);
        QFETCH(int, checkState);
        Alarm a;
        a.module.AlarmSwitch = alarmSwitch;
        a.open();
        QCOMPARE(a.form->Text1->text(), a.program.filePath(u"old.wav"_s));
        QCOMPARE(a.form->Text2->text(), u"12:00:00"_s);
        QCOMPARE(int(a.form->Check1->checkState()), checkState);
        // Loading must not write the shown state back: the row with 5 shows an unchecked box while
        // the module still holds 5.
        QCOMPARE(a.module.AlarmSwitch, alarmSwitch);
        QCOMPARE(a.form->chooser->Dir1Path(), a.program.path());
    }

    // The grayed state can be loaded from the module but not reached by clicking. From 2 the
    // clicks give checked, unchecked, checked, where an ordinary three-state box would come round
    // to grayed again.
    void checkBoxNeverReturnsToGrayed()
    {
        Alarm a;
        a.module.AlarmSwitch = 2;
        a.open();
        QSignalSpy clicked(a.form->Check1, &QCheckBox::clicked);
        const std::vector<int> states{Qt::Checked, Qt::Unchecked, Qt::Checked};
        for (int state : states) {
            a.form->Check1->click();
            QCOMPARE(int(a.form->Check1->checkState()), state);
            // The clicks change the box alone; the module keeps 2 until "ＯＫ" turns it into 1.
            QCOMPARE(a.module.AlarmSwitch, qint16(2));
        }
        // Three clicks give three signals, so skipping the grayed state must not be done by an
        // extra simulated click.
        QCOMPARE(clicked.size(), 3);

        a.form->Command1->click();
        QVERIFY(a.closes());
        QCOMPARE(a.module.AlarmSwitch, qint16(1));
        QVERIFY(a.storedAlarm().contains(u"AlmSwitch=1"_s));
    }

    void fileClickPlaysAndShowsThePath()
    {
        Alarm a;
        a.open();
        a.clickFile(u"Alarm.WAV"_s);
        // File names are case-sensitive: the path stays as composed.
        const QString path = a.program.filePath(u"Alarm.WAV"_s);
        QCOMPARE(a.sound.played, QStringList{path});
        // The preview is the user's own test: it stays silent when it cannot be heard.
        QVERIFY(!a.sound.unheard.front());
        QCOMPARE(a.form->Text1->text(), path);
        // The click changes the text box and plays the file, but the running alarm still points to
        // old.wav until "ＯＫ".
        QCOMPARE(a.module.AlarmFile, a.program.filePath(u"old.wav"_s));

        a.form->Command1->click();
        QVERIFY(a.closes());
        // Still a single entry: "ＯＫ" stores the file without playing it a second time.
        QCOMPARE(a.sound.played, QStringList{path});
        QCOMPARE(a.module.AlarmFile, path);
        QVERIFY(a.storedAlarm().contains(u"FileName="_s + path));
    }

    // The user clears the switch, clicks another file and types a time, then
    // leaves the dialog: the running alarm changes only when "ＯＫ" stores it.
    void exitsLeaveTheRunningAlarmAsStored_data()
    {
        QTest::addColumn<QString>("exit");  // "ok", "cancel" or "close"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("writable"); // the settings file can be written
        QTest::addColumn<bool>("stored");   // the new alarm is stored and runs
        QTest::newRow("ＯＫ accepted") << u"ok"_s << u"7:30"_s << true << true;
        QTest::newRow("キャンセル") << u"cancel"_s << u"7:30"_s << true << false;
        QTest::newRow("close button") << u"close"_s << u"7:30"_s << true << false;
        QTest::newRow("ＯＫ, mistyped time") << u"ok"_s << u"7:3x"_s << true << false;
        // The time part alone would be accepted, but a date in front of it makes the whole entry
        // invalid.
        QTest::newRow("ＯＫ, date and time") << u"ok"_s << u"2026/12/24 7:30"_s << true << false;
        QTest::newRow("ＯＫ, empty time") << u"ok"_s << QString() << true << false;
        QTest::newRow("ＯＫ, file cannot be written") << u"ok"_s << u"7:30"_s << false << false;
    }
    void exitsLeaveTheRunningAlarmAsStored()
    {
        QFETCH(QString, exit);
        QFETCH(QString, typed);
        QFETCH(bool, writable);
        QFETCH(bool, stored);
        Alarm a;
        const QString oldFile = a.module.AlarmFile;
        // Puts the module's alarm into the settings file first, so that "nothing changed" is
        // checked against real entries and not against an empty file.
        QVERIFY(a.store.write(Settings::Keys::AlarmTime, a.module.AlarmTime));
        QVERIFY(a.store.write(Settings::Keys::AlarmFileName, oldFile));
        QVERIFY(a.store.write(Settings::Keys::AlarmSwitch, u"1"_s));
        const QStringList before = a.storedAlarm();
        a.open();
        // All three parts differ from the running alarm before the dialog is left: the switch goes
        // from 1 to 0, the file to Alarm.WAV and the time to the typed text. A part that leaks
        // into the module on cancel or failure then shows up below.
        a.form->Check1->click();
        a.clickFile(u"Alarm.WAV"_s);
        a.form->Text2->setText(typed);
        // A folder where the settings file should be fails every write, also for root.
        const QString aside = a.ini + u".aside"_s;
        // The file has to be moved away before the folder can take its name; && keeps that order
        // and stops if the rename fails.
        if (!writable)
            QVERIFY(QFile::rename(a.ini, aside) && QDir().mkpath(a.ini));

        const ModalAnswer box;
        if (exit == u"ok"_s)
            a.form->Command1->click();
        else if (exit == u"cancel"_s)
            a.form->Command2->click();
        else
            a.form->close();
        // Puts the real file back before storedAlarm() reads it. rmdir() removes only an empty
        // folder, so this also fails if anything was written inside.
        if (!writable)
            QVERIFY(QDir().rmdir(a.ini) && QFile::rename(aside, a.ini));

        const QString newFile = a.program.filePath(u"Alarm.WAV"_s);
        // Holds for every row: the one sound comes from the file click, and no way out of the
        // dialog plays another.
        QCOMPARE(a.sound.played, QStringList{newFile});
        if (stored) {
            QVERIFY(a.closes());
            QCOMPARE(a.module.AlarmTime, u"07:30:00"_s);
            QCOMPARE(a.module.AlarmFile, newFile);
            QCOMPARE(a.module.AlarmSwitch, qint16(0));
            QCOMPARE(a.storedAlarm(), (QStringList{u"AlmSwitch=0"_s, u"FileName="_s + newFile,
                                                   u"Time=07:30:00"_s}));
            return;
        }
        QCOMPARE(a.module.AlarmTime, u"12:00:00"_s);
        QCOMPARE(a.module.AlarmFile, oldFile);
        QCOMPARE(a.module.AlarmSwitch, qint16(1));
        QCOMPARE(a.storedAlarm(), before);
        // A rejected "ＯＫ" tells why and leaves the dialog open as it was.
        QCOMPARE(box.seen, exit == u"ok"_s);
        if (exit == u"ok"_s) {
            QVERIFY(a.form->isVisible());
            QCOMPARE(a.form->Text2->text(), typed);
            QCOMPARE(a.form->Text1->text(), newFile);
        } else {
            QVERIFY(a.closes());
        }
    }

    void ok_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("message"); // empty: none, the alarm is stored
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("alarmTime"); // afterwards; stored when there is no message
        QTest::newRow("hours and minutes") << u"7:30"_s << true << QString() << QString() << u"07:30:00"_s;
        QTest::newRow("leading zero added") << u"9:05:00"_s << true << QString() << QString() << u"09:05:00"_s;
        QTest::newRow("eight characters kept") << u"16:20:30"_s << true << QString() << QString() << u"16:20:30"_s;
        QTest::newRow("midnight") << u"0:00"_s << true << QString() << QString() << u"00:00:00"_s;
        // Full-width digits and colon count as their ordinary forms, so this is read as 16:20.
        QTest::newRow("full-width") << u"１６：２０"_s << true << QString() << QString() << u"16:20:00"_s;
        // The afternoon prefix adds twelve hours: 4:20 becomes 4 + 12 = 16, stored as 16:20:00.
        QTest::newRow("午後") << u"午後4:20"_s << true << QString() << QString() << u"16:20:00"_s;
        QTest::newRow("date") << u"2026/12/24"_s << true << kTimeMessage << u"NUVARI"_s << u"12:00:00"_s;
        QTest::newRow("date and time") << u"2026/12/24 7:30"_s << true << kTimeMessage << u"NUVARI"_s
                                       << u"12:00:00"_s;
        QTest::newRow("not a time") << u"abc"_s << true << kTimeMessage << u"NUVARI"_s << u"12:00:00"_s;
        // Both entries are wrong here and the time message appears, so the time has to be checked
        // before the file.
        QTest::newRow("both boxes empty") << QString() << false << kTimeMessage << u"NUVARI"_s << u"12:00:00"_s;
        QTest::newRow("time box empty") << QString() << true << kTimeMessage << u"NUVARI"_s << u"12:00:00"_s;
        // The time is valid, yet the module keeps 12:00:00: the file is checked before anything is
        // taken over. This message also has a different title from the time message.
        QTest::newRow("no file") << u"7:30"_s << false << kWaveMessage << u"ピコラ"_s << u"12:00:00"_s;
    }
    void ok()
    {
        QFETCH(QString, typed);
        QFETCH(bool, withFile);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QString, alarmTime);
        Alarm a;
        // Has to come before open(), which copies the module's file into the text box.
        if (!withFile)
            a.module.AlarmFile.clear();
        a.open();
        a.form->Text2->setText(typed);

        const ModalAnswer box;
        a.form->Command1->click();
        QCOMPARE(a.module.AlarmTime, alarmTime);
        if (message.isEmpty()) {
            QVERIFY(!box.seen);
            QVERIFY(a.closes());
            // No file was clicked and the switch was not touched, so the module's own file and the
            // switch value 1 are written along with the new time.
            QCOMPARE(a.storedAlarm(), (QStringList{u"AlmSwitch=1"_s, u"FileName="_s + a.module.AlarmFile,
                                                   u"Time="_s + alarmTime}));
        } else {
            QVERIFY(box.seen);
            QCOMPARE(box.text, message);
            QCOMPARE(box.title, title);
            QCOMPARE(box.icon, QMessageBox::NoIcon);
            QVERIFY(a.form->isVisible());
            QCOMPARE(a.form->Text2->text(), typed);
            // The settings file started empty, so a rejected entry must leave it without any alarm
            // key, not even the parts that were valid.
            QCOMPARE(a.storedAlarm(), QStringList());
        }
    }

    void okWritesInOrderAndStopsAtAFailure_data()
    {
        QTest::addColumn<QString>("failingKey");
        QTest::addColumn<QStringList>("keysWritten");
        QTest::newRow("all stored") << QString() << QStringList{u"Time"_s, u"FileName"_s, u"AlmSwitch"_s};
        QTest::newRow("time not stored") << u"Time"_s << QStringList{u"Time"_s};
        QTest::newRow("file name not stored") << u"FileName"_s << QStringList{u"Time"_s, u"FileName"_s};
    }
    void okWritesInOrderAndStopsAtAFailure()
    {
        QFETCH(QString, failingKey);
        QFETCH(QStringList, keysWritten);
        Alarm a;
        RecordingBackend backend;
        backend.failingKey = failingKey;
        Settings::SettingsStore store(backend);
        // Zero differs from the fixture's 1, which makes the last value written recognisable as
        // "0" below.
        a.module.AlarmSwitch = 0;
        a.open(store);
        a.form->Text2->setText(u"7:30"_s);
        const ModalAnswer box;
        a.form->Command1->click();

        QStringList keys;
        // Collects the keys in the order they reached the backend. The settings file could not
        // show this, since its keys come back in their own order.
        for (const auto &[section, key, value] : backend.writes) {
            QCOMPARE(section, u"Alarm"_s);
            keys << key;
        }
        QCOMPARE(keys, keysWritten);
        QCOMPARE(std::get<2>(backend.writes.front()), u"07:30:00"_s);
        if (failingKey.isEmpty()) {
            QCOMPARE(std::get<2>(backend.writes.back()), u"0"_s);
            QVERIFY(!box.seen);
            QVERIFY(a.closes());
        } else {
            QVERIFY(box.seen);
            QVERIFY2(box.text.contains(u"disk full"_s), qPrintable(box.text));
            QVERIFY(a.form->isVisible());
            // What rings is what was stored before the failure.
            QCOMPARE(a.module.AlarmTime, keysWritten.size() > 1 ? u"07:30:00"_s : u"12:00:00"_s);
            QCOMPARE(a.module.AlarmFile, a.program.filePath(u"old.wav"_s));
            QCOMPARE(a.module.AlarmSwitch, qint16(0));
        }
    }

    void okTellsWhenTheFileCannotBeWritten()
    {
        Alarm a;
        // Done before open(), so every write in this test meets the folder and the very first one,
        // the time, fails.
        QVERIFY(QDir().mkpath(a.ini)); // a folder where the settings file should be
        a.open();
        a.form->Text2->setText(u"7:30"_s);
        const ModalAnswer box;
        a.form->Command1->click();
        QVERIFY(box.seen);
        const QString told = u"アラームの設定を保存できませんでした。\n"_s;
        // Only the first line is fixed. The reason after it may differ between systems, so the
        // test asks just that some text follows.
        QVERIFY2(box.text.startsWith(told) && box.text.size() > told.size(), qPrintable(box.text));
        QCOMPARE(box.title, u"ピコラ"_s);
        QVERIFY(a.form->isVisible());
        QCOMPARE(a.module.AlarmTime, u"12:00:00"_s);
    }

    // "テスト.wav" in Shift_JIS plays on a click, but the settings file, which
    // holds text, cannot store it: "ＯＫ" says so and stores nothing.
    void nameThatIsNotUtf8()
    {
        Alarm a;
        // The byte 0x83 can't begin a character in UTF-8, so the name can't be decoded as text.
        // NativeFile is given the raw bytes because a QString path could not spell them directly.
        const QByteArray native = QFile::encodeName(a.program.path()) + "/\x83\x65\x83\x58\x83\x67.wav";
        const NativeFile wav(native);
        QVERIFY(wav.made());
        a.open(3);
        // Each 0x83 shows as U+FFFD, while the byte after it is a plain ASCII letter: e, X and g.
        const QString shown = u"\uFFFDe\uFFFDX\uFFFDg.wav"_s;
        a.clickFile(shown);
        QCOMPARE(a.sound.played.size(), 1);
        // The path handed to the sound must still lead back to the exact bytes on disk, although
        // the text box shows replacement characters. Passing on the displayed text would name a
        // file that does not exist.
        QCOMPARE(FileName::encode(a.sound.played.first()), native);
        QCOMPARE(a.form->Text1->text(), a.program.filePath(shown));

        a.form->Text2->setText(u"7:30"_s);
        const ModalAnswer box;
        a.form->Command1->click();
        QVERIFY(box.seen);
        QCOMPARE(box.text, kUnstorableMessage);
        QVERIFY(a.form->isVisible());
        QCOMPARE(a.module.AlarmFile, a.program.filePath(u"old.wav"_s));
        QCOMPARE(a.module.AlarmTime, u"12:00:00"_s);
        QCOMPARE(a.storedAlarm(), QStringList());

        // Another file is stored as ever.
        a.clickFile(u"Alarm.WAV"_s);
        // The dialog stayed open with 7:30 still typed, so this second "ＯＫ" needs only the new
        // file to succeed.
        a.form->Command1->click();
        QVERIFY(a.closes());
        QCOMPARE(a.module.AlarmFile, a.program.filePath(u"Alarm.WAV"_s));
    }

    void closedWhileADriveCheckRuns()
    {
        // Taken before the dialog exists, so that the wait at the end can tell when the threads
        // started since then are gone.
        const int threads = Barrier::threadCount();
        Alarm a;
        a.volumes.slow.insert(kUsb);
        a.volumes.notReady.insert(kUsb);
        a.open();
        const ModalAnswer box;
        a.form->chooser->Drive1->setCurrentIndex(1);
        // Waits until the check is really under way. Without it "キャンセル" could close the dialog
        // before the check began, and the late answer would go untested.
        QVERIFY(a.volumes.gate.arrived(kUsb));
        a.form->Command2->click();
        QVERIFY(a.closes());
        // The check answers after the close: its message never shows.
        a.volumes.gate.open();
        // The threads have to end before the box is looked at; otherwise the test could pass
        // simply because the answer had not come yet.
        QVERIFY(Barrier::threadsEndedDownTo(threads));
        QVERIFY(!box.seen);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it.
PIKORA_TEST_MAIN(TestDialogsAlarm)
#include "tst_dialogs_alarm.moc"
