// The clock face: time and weekday texts, the date button and the alarm test.
#include "support/Barrier.h"
#include "support/FakeClock.h"
#include "support/RecordingSound.h"
#include "support/TestEnvironment.h"

#include "clock/ClockFace.h"
#include "clock/ClockLabel.h"
#include "settings/Module1.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kSunday(QDate(2026, 12, 20), QTime(7, 5, 9, 300));

struct Face {
    QWidget form;
    FakeClock clock{kSunday};
    RecordingSound sound;
    Module1 module;
    ClockFace face{&form, clock, sound, module};

    void armAlarm(const QString &time, qint16 sw = 1)
    {
        module.AlarmTime = time;
        module.AlarmFile = u"/tmp/アラーム 1.wav"_s;
        module.AlarmSwitch = sw;
    }
};

} // namespace

class TestClockFace : public QObject {
    Q_OBJECT

private slots:
    void timeText_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("leading zeros") << QTime(7, 5, 9) << u"07:05:09"_s;
        QTest::newRow("midnight") << QTime(0, 0, 0) << u"00:00:00"_s;
        QTest::newRow("24-hour clock") << QTime(23, 59, 59, 999) << u"23:59:59"_s;
    }
    void timeText()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        Face f;
        f.clock.set(QDateTime(kSunday.date(), time));
        f.face.Timer1_Timer();
        QCOMPARE(f.face.label1()->text(), text);
    }

    void weekday_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("kanji");
        const QStringList kanji{u"日"_s, u"月"_s, u"火"_s, u"水"_s, u"木"_s, u"金"_s, u"土"_s};
        for (int i = 0; i < 7; ++i) {
            const QDate date = kSunday.date().addDays(i);
            QTest::newRow(qPrintable(date.toString(Qt::ISODate))) << date << kanji.at(i);
        }
    }
    void weekday()
    {
        QFETCH(QDate, date);
        QFETCH(QString, kanji);
        Face f;
        f.clock.set(QDateTime(date, QTime(12, 0)));
        f.face.Timer3_Timer();
        QCOMPARE(f.face.label2()->text(), kanji);
    }

    // The weekday follows the clock without a timer of its own: at the
    // second tick after midnight, and at once when the clock changes.
    void weekdayFollowsClock_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<bool>("jump"); // the system says the clock changed; else a tick shows it
        QTest::addColumn<QString>("kanji");
        const QDate sunday = kSunday.date();
        const QDate monday = sunday.addDays(1);
        QTest::newRow("midnight, at the next tick")
            << QDateTime(sunday, QTime(23, 59, 59, 990)) << QDateTime(monday, QTime(0, 0, 0, 2)) << false << u"月"_s;
        QTest::newRow("set back across midnight")
            << QDateTime(monday, QTime(0, 0, 30)) << QDateTime(sunday, QTime(23, 59, 50)) << true << u"日"_s;
        QTest::newRow("set forward across midnight")
            << QDateTime(sunday, QTime(23, 0)) << QDateTime(monday, QTime(1, 0)) << true << u"月"_s;
        const QDateTime lateSundayUtc(sunday, QTime(23, 30), Qt::OffsetFromUTC, 0);
        QTest::newRow("time zone moved east past midnight")
            << lateSundayUtc << lateSundayUtc.toOffsetFromUtc(9 * 3600) << true << u"月"_s;
        QTest::newRow("resume after hours")
            << QDateTime(sunday, QTime(22, 0)) << QDateTime(sunday.addDays(2), QTime(7, 0)) << true << u"火"_s;
    }
    void weekdayFollowsClock()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(bool, jump);
        QFETCH(QString, kanji);
        Face f;
        f.clock.set(from);
        f.face.start();
        QCOMPARE(f.face.label2()->text(), from.date() == kSunday.date() ? u"日"_s : u"月"_s);
        if (jump) {
            // Shown before any tick can run.
            f.clock.jump(to);
            QCOMPARE(f.face.label2()->text(), kanji);
        } else {
            f.clock.set(to);
            QTRY_COMPARE(f.face.label2()->text(), kanji);
        }
    }

    void dateButtonShowsDateUntilTimer2()
    {
        Face f;
        f.face.Timer1_Timer();
        QTest::mouseClick(f.face.command1(), Qt::LeftButton);
        QCOMPARE(f.face.displayMode(), 1);
        QCOMPARE(f.face.label1()->text(), u"26/12/20"_s);
        QVERIFY(f.face.timer2().isActive());
        QCOMPARE(f.face.timer2().interval(), 3000);

        // The second ticks leave the date alone.
        f.clock.advanceMs(1000);
        f.face.Timer1_Timer();
        QCOMPARE(f.face.label1()->text(), u"26/12/20"_s);

        f.face.Timer2_Timer();
        QCOMPARE(f.face.displayMode(), 0);
        QCOMPARE(f.face.label1()->text(), u"07:05:10"_s);
        // Never stopped once started: it also ticks while the time shows.
        QVERIFY(f.face.timer2().isActive());
        f.clock.advanceMs(3000);
        f.face.Timer2_Timer();
        QCOMPARE(f.face.label1()->text(), u"07:05:13"_s);
        QCOMPARE(f.face.displayMode(), 0);
    }

    // Each press restarts Timer2's period, so the date shows for the whole
    // period from that press.
    void dateButtonPressRestartsTimer2_data()
    {
        QTest::addColumn<int>("pressesBefore");  // earlier presses, 600 ms apart
        QTest::addColumn<bool>("timeReturned"); // Timer2 ticked after them
        QTest::newRow("first press") << 0 << false;
        QTest::newRow("again while the date shows") << 1 << false;
        QTest::newRow("third time while the date shows") << 2 << false;
        QTest::newRow("again after the time returned") << 1 << true;
    }
    void dateButtonPressRestartsTimer2()
    {
        QFETCH(int, pressesBefore);
        QFETCH(bool, timeReturned);
        // Far apart enough to tell from the up to 5 % that a coarse timer may shift.
        constexpr int kApartMs = 600;
        Face f;
        f.face.Timer1_Timer();
        for (int i = 0; i < pressesBefore; ++i) {
            QTest::mouseClick(f.face.command1(), Qt::LeftButton);
            QTest::qWait(kApartMs);
        }
        if (timeReturned) {
            f.face.Timer2_Timer();
            QCOMPARE(f.face.displayMode(), 0);
        }
        QTest::mouseClick(f.face.command1(), Qt::LeftButton);
        QCOMPARE(f.face.displayMode(), 1);
        QCOMPARE(f.face.label1()->text(), u"26/12/20"_s);
        QVERIFY(f.face.timer2().isActive());
        // Not restarted, the period would have run on for the time waited.
        QVERIFY2(f.face.timer2().remainingTime() > f.face.timer2().interval() - kApartMs / 2,
                 qPrintable(QString::number(f.face.timer2().remainingTime())));
    }

    void alarm_data()
    {
        QTest::addColumn<qint16>("alarmSwitch");
        QTest::addColumn<QString>("alarmTime");
        QTest::addColumn<bool>("showDate");
        QTest::addColumn<bool>("rings");
        QTest::newRow("armed, matching second") << qint16(1) << u"07:05:09"_s << false << true;
        QTest::newRow("armed, another second") << qint16(1) << u"07:05:10"_s << false << false;
        QTest::newRow("switch off") << qint16(0) << u"07:05:09"_s << false << false;
        QTest::newRow("switch 2 counts as off") << qint16(2) << u"07:05:09"_s << false << false;
        QTest::newRow("switch -1 counts as off") << qint16(-1) << u"07:05:09"_s << false << false;
        QTest::newRow("date shown at the second") << qint16(1) << u"07:05:09"_s << true << false;
        QTest::newRow("start-up default time") << qint16(1) << u"0"_s << false << false;
        QTest::newRow("seven characters") << qint16(1) << u"7:05:09"_s << false << false;
        QTest::newRow("date text") << qint16(1) << u"2026/12/20 7:05:09"_s << false << false;
    }
    void alarm()
    {
        QFETCH(qint16, alarmSwitch);
        QFETCH(QString, alarmTime);
        QFETCH(bool, showDate);
        QFETCH(bool, rings);
        Face f;
        f.armAlarm(alarmTime, alarmSwitch);
        if (showDate)
            f.face.Command1_Click();
        f.face.Timer1_Timer();
        QCOMPARE(f.sound.played, rings ? QStringList{f.module.AlarmFile} : QStringList{});
    }

    // The previous tick showed one second and the next one comes at another:
    // the alarm rings when its second was shown or passed over, as long as
    // the tick is at most a minute late.
    void lateTick_data()
    {
        QTest::addColumn<QDateTime>("previous");
        QTest::addColumn<QDateTime>("next");
        QTest::addColumn<QString>("alarmTime");
        QTest::addColumn<bool>("showDate"); // the date shows at the next tick
        QTest::addColumn<bool>("rings");
        const QDate day = kSunday.date();
        const auto at = [day](int h, int m, int s, int ms = 5) { return QDateTime(day, QTime(h, m, s, ms)); };
        QTest::newRow("on time at its second") << at(7, 5, 9) << at(7, 5, 10) << u"07:05:10"_s << false << true;
        QTest::newRow("2 s late, passed over") << at(7, 5, 9) << at(7, 5, 11) << u"07:05:10"_s << false << true;
        QTest::newRow("1.6 s late, passed over") << at(7, 5, 9, 900) << at(7, 5, 11, 500) << u"07:05:10"_s << false
                                                 << true;
        QTest::newRow("late onto its second") << at(7, 5, 5) << at(7, 5, 10) << u"07:05:10"_s << false << true;
        QTest::newRow("late, short of it") << at(7, 5, 5) << at(7, 5, 9) << u"07:05:10"_s << false << false;
        QTest::newRow("late, after the previous tick") << at(7, 5, 10) << at(7, 5, 15) << u"07:05:09"_s << false
                                                       << false;
        QTest::newRow("60 s passed over") << at(7, 5, 9) << at(7, 6, 10) << u"07:05:10"_s << false << true;
        QTest::newRow("61 s passed over: clock set") << at(7, 5, 9) << at(7, 6, 11) << u"07:05:10"_s << false
                                                     << false;
        QTest::newRow("set forward an hour") << at(7, 0, 0) << at(8, 0, 0) << u"07:05:10"_s << false << false;
        QTest::newRow("set back over it") << at(7, 5, 20) << at(7, 5, 5) << u"07:05:10"_s << false << false;
        QTest::newRow("over midnight") << at(23, 59, 58) << QDateTime(day.addDays(1), QTime(0, 0, 1))
                                       << u"23:59:59"_s << false << true;
        QTest::newRow("date shown, passed over") << at(7, 5, 9) << at(7, 5, 11) << u"07:05:10"_s << true << false;
    }
    void lateTick()
    {
        QFETCH(QDateTime, previous);
        QFETCH(QDateTime, next);
        QFETCH(QString, alarmTime);
        QFETCH(bool, showDate);
        QFETCH(bool, rings);
        Face f;
        f.armAlarm(alarmTime);
        f.clock.set(previous);
        f.face.Timer1_Timer();
        QCOMPARE(f.sound.played, QStringList{});
        f.clock.set(next);
        if (showDate)
            f.face.Command1_Click();
        f.face.Timer1_Timer();
        QCOMPARE(f.sound.played, rings ? QStringList{f.module.AlarmFile} : QStringList{});
    }

    // Through the real timer: a tick held up across the alarm second.
    void heldUpTickCatchesUp()
    {
        Face f;
        f.armAlarm(u"07:05:10"_s);
        f.clock.set(QDateTime(kSunday.date(), QTime(7, 5, 9, 995)));
        f.face.start();
        f.clock.set(QDateTime(kSunday.date(), QTime(7, 5, 11, 600)));
        QTRY_COMPARE(f.face.label1()->text(), u"07:05:11"_s);
        QCOMPARE(f.sound.played, QStringList{f.module.AlarmFile});
    }

    void alarmRingsOnceADay()
    {
        Face f;
        f.armAlarm(u"07:05:10"_s);
        const auto tickAt = [&f](const QDateTime &when) {
            f.clock.set(when);
            f.face.Timer1_Timer();
        };
        const QDate day = kSunday.date();
        tickAt(QDateTime(day, QTime(7, 5, 10)));
        QCOMPARE(f.sound.played.size(), 1);
        // The clock set back over the alarm second, then on through it.
        for (int second = 5; second <= 12; ++second)
            tickAt(QDateTime(day, QTime(7, 5, second)));
        tickAt(QDateTime(day, QTime(7, 5, 8)));
        tickAt(QDateTime(day, QTime(7, 5, 11)));
        QCOMPARE(f.sound.played.size(), 1);
        // Another alarm time is another alarm.
        f.module.AlarmTime = u"07:05:14"_s;
        tickAt(QDateTime(day, QTime(7, 5, 14)));
        QCOMPARE(f.sound.played.size(), 2);
        // The next day it rings again.
        f.module.AlarmTime = u"07:05:10"_s;
        tickAt(QDateTime(day.addDays(1), QTime(7, 5, 10)));
        QCOMPARE(f.sound.played.size(), 3);
    }

    void alarmRingsEveryDay()
    {
        Face f;
        f.armAlarm(u"07:05:09"_s);
        f.face.Timer1_Timer();
        f.clock.set(kSunday.addDays(1));
        f.face.Timer1_Timer();
        QCOMPARE(f.sound.played.size(), 2);
    }

    // A ring that cannot be heard is told with the time of its alarm, also
    // when the alarm time changed meanwhile; once the face is gone, not at all.
    void alarmThatCannotBeHeardIsTold()
    {
        auto f = std::make_unique<Face>();
        QSignalSpy told(&f->face, &ClockFace::alarmUnheard);
        f->armAlarm(u"07:05:09"_s);
        f->face.Timer1_Timer();
        QCOMPARE(f->sound.unheard.size(), size_t{1});
        QVERIFY(f->sound.unheard.front());
        f->module.AlarmTime = u"08:00:00"_s;
        QTest::ignoreMessage(QtWarningMsg, "pikora: the alarm of 07:05:09 cannot be heard: no output");
        f->sound.unheard.front()(u"no output"_s);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.front(), (QVariantList{u"07:05:09"_s, u"no output"_s}));

        const Sound::Unheard late = f->sound.unheard.front();
        f.reset();
        late(u"no output"_s);
    }

    void alarmSeesChangedVariablesAtNextTick()
    {
        Face f;
        f.armAlarm(u"07:05:09"_s, 0);
        f.face.Timer1_Timer();
        f.module.AlarmSwitch = 1;
        f.module.AlarmFile = u"/other.wav"_s;
        f.face.Timer1_Timer();
        QCOMPARE(f.sound.played, QStringList{u"/other.wav"_s});
    }

    // Timer1 runs against the wall clock: an early wake-up within the second
    // already shown shows nothing, so every second is shown, and rings, once.
    void ticksFollowWallClockSeconds()
    {
        Face f;
        f.armAlarm(u"07:05:10"_s);
        f.clock.set(QDateTime(kSunday.date(), QTime(7, 5, 9, 990)));
        f.face.start();
        QVERIFY(f.face.timer1().isActive());
        QVERIFY(f.face.timer1().remainingTime() <= 1000 - 990 + ClockFace::kTickDelayMs);

        // The clock stands still within the second: ticks show nothing.
        QSignalSpy ticks(&f.face.timer1(), &QTimer::timeout);
        QVERIFY(ticks.wait());
        QVERIFY(f.face.label1()->text().isEmpty());

        f.clock.set(QDateTime(kSunday.date(), QTime(7, 5, 10, 2)));
        QTRY_COMPARE(f.face.label1()->text(), u"07:05:10"_s);
        QCOMPARE(f.sound.played.size(), 1);
        // The next tick, still within that second, rings no more.
        QVERIFY(ticks.wait());
        QVERIFY(Barrier::eventsDelivered());
        QCOMPARE(f.sound.played.size(), 1);
        // Re-armed from the clock for just after the next second.
        QVERIFY(f.face.timer1().isActive());
        QVERIFY(f.face.timer1().remainingTime() > 500);
    }

    void systemTimeChangeRealignsAtOnce()
    {
        Face f;
        f.clock.set(QDateTime(kSunday.date(), QTime(7, 5, 9, 400)));
        f.face.start();
        // Set forward by hours while a tick is pending: the next tick shows the new time.
        f.clock.set(QDateTime(kSunday.date(), QTime(19, 0, 0, 999)));
        QTRY_COMPARE(f.face.label1()->text(), u"19:00:00"_s);
    }
};

PIKORA_TEST_MAIN(TestClockFace)
#include "tst_clockface.moc"
