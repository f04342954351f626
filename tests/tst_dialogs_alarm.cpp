// The alarm dialog: load step, check box, file click, "ＯＫ" and "キャンセル".
#include "support/FileListClick.h"
#include "support/FakeVolumes.h"
#include "support/ModalAnswer.h"
#include "support/RecordingSound.h"
#include "support/TestEnvironment.h"

#include "dialogs/AlmFrm.h"
#include "dialogs/ChooserPanel.h"
#include "platform/SettingsBackend.h"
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

const QString kTimeMessage = u"時刻の指定が正しくありません。"_s;
const QString kWaveMessage = u"WAVEﾌｧｲﾙの指定が正しくありません｡ "_s;

// Remembers every write; the write of failingKey fails.
class RecordingBackend final : public SettingsBackend {
public:
    using Write = std::tuple<QString, QString, QString>;

    [[nodiscard]] std::optional<QString> read(const QString &, const QString &) const override { return {}; }
    [[nodiscard]] std::optional<QString> commit(std::span<const Value> values) override
    {
        bool fails = false;
        for (const Value &value : values) {
            writes.emplace_back(value.section, value.key, value.text);
            fails = fails || value.key == failingKey;
        }
        if (fails)
            return u"disk full"_s;
        return std::nullopt;
    }
    [[nodiscard]] std::optional<QString> removeAll() override { return {}; }

    QString failingKey;
    std::vector<Write> writes;
};

// An alarm dialog opened in a program folder of its own, with a settings file
// of its own that starts empty.
struct Alarm {
    QTemporaryDir program;
    QTemporaryDir config;
    QString ini = config.filePath(u"Pikora.ini"_s);
    IniSettingsFile file{ini};
    Settings::SettingsStore store{file};
    RecordingSound sound;
    FakeVolumes volumes;
    Module1 module;
    QPointer<AlmFrm> form;

    Alarm()
    {
        module.AlarmTime = u"12:00:00"_s;
        module.AlarmFile = program.filePath(u"old.wav"_s);
        module.AlarmSwitch = 1;
        for (const QString &name : {u"old.wav"_s, u"Alarm.WAV"_s})
            QVERIFY(QFile(program.filePath(name)).open(QIODevice::WriteOnly));
        QVERIFY(QDir::setCurrent(program.path()));
    }

    ~Alarm()
    {
        delete form.data();
        QDir::setCurrent(QDir::tempPath());
    }

    void open(Settings::SettingsStore &with)
    {
        form = new AlmFrm(module, with, sound, volumes);
        form->Form_Load();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QTRY_COMPARE(form->chooser->File1->count(), 2);
    }
    void open() { open(store); }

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

    [[nodiscard]] bool closes() const { return QTest::qWaitFor([this] { return form.isNull(); }); }
};

} // namespace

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
        QCOMPARE(a.module.AlarmSwitch, alarmSwitch);
        QCOMPARE(a.form->chooser->Dir1Path(), a.program.path());
    }

    void checkBoxSetsTheSwitchAtOnce()
    {
        Alarm a;
        QVERIFY(a.store.write(Settings::Keys::AlarmSwitch, u"2"_s));
        a.module.AlarmSwitch = 2;
        a.open();
        // A click never leads back to grayed.
        QSignalSpy clicked(a.form->Check1, &QCheckBox::clicked);
        a.form->Check1->click();
        QCOMPARE(a.module.AlarmSwitch, qint16(1));
        a.form->Check1->click();
        QCOMPARE(a.module.AlarmSwitch, qint16(0));
        a.form->Check1->click();
        QCOMPARE(a.module.AlarmSwitch, qint16(1));
        QCOMPARE(clicked.size(), 3);

        a.form->Command2->click();
        QVERIFY(a.closes());
        QCOMPARE(a.module.AlarmSwitch, qint16(1));
        QCOMPARE(a.storedAlarm(), QStringList{u"AlmSwitch=2"_s});
    }

    void fileClickPlaysAndTakesThePath()
    {
        Alarm a;
        QVERIFY(a.store.write(Settings::Keys::AlarmFileName, a.module.AlarmFile));
        a.open();
        a.clickFile(u"Alarm.WAV"_s);
        // File names are case-sensitive: the path stays as composed.
        const QString path = a.program.filePath(u"Alarm.WAV"_s);
        QCOMPARE(a.sound.played, QStringList{path});
        QCOMPARE(a.form->Text1->text(), path);
        QCOMPARE(a.module.AlarmFile, path);

        a.form->Command2->click();
        QVERIFY(a.closes());
        QCOMPARE(a.sound.played, QStringList{path});
        QCOMPARE(a.module.AlarmFile, path);
        QCOMPARE(a.storedAlarm(), QStringList{u"FileName="_s + a.program.filePath(u"old.wav"_s)});
    }

    void ok_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("message"); // empty: none, the alarm is stored
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("alarmTime"); // afterwards, stored when there is no message
        QTest::newRow("hours and minutes") << u"7:30"_s << true << QString() << QString() << u"07:30:00"_s;
        QTest::newRow("leading zero added") << u"9:05:00"_s << true << QString() << QString() << u"09:05:00"_s;
        QTest::newRow("eight characters kept") << u"16:20:30"_s << true << QString() << QString() << u"16:20:30"_s;
        QTest::newRow("midnight") << u"0:00"_s << true << QString() << QString() << u"00:00:00"_s;
        QTest::newRow("full-width") << u"１６：２０"_s << true << QString() << QString() << u"16:20:00"_s;
        QTest::newRow("午後") << u"午後4:20"_s << true << QString() << QString() << u"16:20:00"_s;
        QTest::newRow("date") << u"2026/12/24"_s << true << QString() << QString() << u"2026/12/24"_s;
        QTest::newRow("date and time") << u"2026/12/24 7:30"_s << true << QString() << QString()
                                       << u"2026/12/24 7:30:00"_s;
        QTest::newRow("not a time") << u"abc"_s << true << kTimeMessage << u"NUVARI"_s << u"abc"_s;
        QTest::newRow("both boxes empty") << QString() << false << kTimeMessage << u"NUVARI"_s << u"12:00:00"_s;
        QTest::newRow("time box empty") << QString() << true << kTimeMessage << u"NUVARI"_s << u"12:00:00"_s;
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
            QCOMPARE(a.storedAlarm(), (QStringList{u"AlmSwitch=1"_s, u"FileName="_s + a.module.AlarmFile,
                                                   u"Time="_s + alarmTime}));
        } else {
            QVERIFY(box.seen);
            QCOMPARE(box.text, message);
            QCOMPARE(box.title, title);
            QCOMPARE(box.icon, QMessageBox::NoIcon);
            QVERIFY(a.form->isVisible());
            QCOMPARE(a.form->Text2->text(), typed);
            QCOMPARE(a.storedAlarm(), QStringList());
        }
    }

    void okWritesInOrderAndStopsAtAFailure_data()
    {
        QTest::addColumn<QString>("failingKey");
        QTest::addColumn<QStringList>("keysWritten");
        QTest::newRow("all stored") << QString() << QStringList{u"Time"_s, u"FileName"_s, u"AlmSwitch"_s};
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
        a.module.AlarmSwitch = 0;
        a.open(store);
        a.form->Text2->setText(u"7:30"_s);
        const ModalAnswer box;
        a.form->Command1->click();

        QStringList keys;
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
        }
    }

    void okTellsWhenTheFileCannotBeWritten()
    {
        Alarm a;
        QVERIFY(QDir().mkpath(a.ini)); // a folder where the settings file should be
        a.open();
        a.form->Text2->setText(u"7:30"_s);
        const ModalAnswer box;
        a.form->Command1->click();
        QVERIFY(box.seen);
        const QString told = u"アラームの設定を保存できませんでした。\n"_s;
        QVERIFY2(box.text.startsWith(told) && box.text.size() > told.size(), qPrintable(box.text));
        QCOMPARE(box.title, u"ピコラ"_s);
        QVERIFY(a.form->isVisible());
        QCOMPARE(a.module.AlarmTime, u"07:30:00"_s);
    }
};

PIKORA_TEST_MAIN(TestDialogsAlarm)
#include "tst_dialogs_alarm.moc"
