#pragma once

#include "settings/ClockView.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <optional>

class Clock;
class ClockLabel;
class QPushButton;
class QWidget;
class Sound;
struct Module1;

// The face of the clock window: the time label, the weekday label, the date
// button and the timers, with the alarm test.
class ClockFace final : public QObject {
    Q_OBJECT
public:
    // Label1 shows the time, Label2 the weekday. The controls take their
    // designed places in the form's client area, which starts at
    // clientOrigin (inside the form's border), and their designed look.
    ClockFace(QWidget *form, Clock &clock, Sound &sound, const Module1 &module, QPoint clientOrigin = {});

    // Starts Timer1 with Label1 set to show the time, and shows the weekday;
    // Label1 stays empty until Timer1's first tick.
    void start();

    void Command1_Click();
    // Timer1's tick: shows the time and tests the alarm, reading the clock
    // itself, or at `now` as the tick read it.
    void Timer1_Timer();
    void Timer1_Timer(const QDateTime &now);
    void Timer2_Timer();
    // Timer3's tick: writes the weekday. Timer3 runs no timer of its own: the
    // day can only change at a tick of Timer1 or when the clock changes.
    void Timer3_Timer();
    void Timer3_Timer(const QDate &today);

    // The face's state, read only: only the handlers change it.
    [[nodiscard]] int displayMode() const { return DisplayMode; }
    [[nodiscard]] ClockLabel *label1() const { return Label1; }
    [[nodiscard]] ClockLabel *label2() const { return Label2; }
    [[nodiscard]] ClockLabel *label(LabelId id) const { return id == LabelId::Time ? Label1 : Label2; }
    [[nodiscard]] QPushButton *command1() const { return Command1; }
    [[nodiscard]] const QTimer &timer1() const { return Timer1; }
    [[nodiscard]] const QTimer &timer2() const { return Timer2; }

    // Milliseconds after a wall-clock second at which Timer1 ticks.
    static constexpr int kTickDelayMs = 5;
    // A tick this many seconds late still rings an alarm whose second it
    // passed over; a larger jump is the system clock being set.
    static constexpr int kCatchUpSeconds = 60;

signals:
    // The alarm of alarmTime rang but cannot be heard, for the reason given
    // in words for the user; once for each ring, and said on stderr too.
    void alarmUnheard(const QString &alarmTime, const QString &reason);

private:
    void onTimer1();
    // Arms Timer1 for just after the second that follows the given moment.
    void armTimer1(qint64 msecsSinceEpoch);
    // Whether the alarm's second lies among those a late tick passed over
    // between the previous shown second and now; the day of that second.
    [[nodiscard]] std::optional<QDate> passedOverAlarm(qint64 previousSecond, const QDateTime &now) const;
    void ring(const QDate &day);

    // 0 while Label1 shows the time, 1 while it shows the date.
    int DisplayMode = 0;

    ClockLabel *const Label1;    // the time, or the date while Timer2 runs
    ClockLabel *const Label2;    // the weekday
    QPushButton *const Command1; // the date button
    QTimer Timer1; // re-armed for just after each wall-clock second
    QTimer Timer2; // 3000 ms, restarted by each press of the date button and never stopped

    Clock &m_clock;
    Sound &m_sound;
    const Module1 &m_module;
    qint64 m_lastSecond = -1; // seconds since the epoch of the last shown time
    // The day and the alarm time of the last ring: an alarm rings once a day,
    // also when the clock is set back over its second.
    QDate m_rangOn;
    QString m_rangAt;
    int m_weekday = -1;       // table index shown in Label2
    QDate m_weekdayDate;      // the date m_weekday was last found for
};
