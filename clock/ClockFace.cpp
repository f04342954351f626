/*
 * Keeps a time label, a weekday label, a date button and a daily alarm in step with the wall
 * clock. Once start() has armed it, a single-shot timer re-arms itself at each timeout, and one
 * clock reading then feeds the time text, the alarm test and the weekday. Pressing the button puts
 * the date in the time label until a second timer restores the time; DisplayMode tells the tick
 * which of the two is showing. The alarm test compares the label's text, so the text has to be
 * written first.
 */
#include "clock/ClockFace.h"

#include "clock/ClockLabel.h"
#include "clock/DateButton.h"
#include "platform/ports/Clock.h"
#include "platform/ports/Sound.h"
#include "settings/Module1.h"
#include "settings/Twips.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Sunday first.
const std::array<QString, 7> &weekdayTable()
{
    static const std::array<QString, 7> table{u"日"_s, u"月"_s, u"火"_s, u"水"_s,
                                              u"木"_s, u"金"_s, u"土"_s};
    return table;
}

// Qt numbers Monday 1 to Sunday 7; the table counts from Sunday = 0.
int weekdayIndex(const QDate &date)
{
    // Sunday's 7 wraps to 0 and the other days keep 1 to 6; an invalid date, day 0 in Qt, also
    // reads as Sunday.
    return date.dayOfWeek() % 7;
}

QString timeText(const QTime &time)
{
    // hh:mm:ss by hand: the locale-aware formatter costs more than the rest of the tick.
    const std::array<int, 3> parts{time.hour(), time.minute(), time.second()};
    // Prefilled with colons, so only the digits are written: part i goes to positions 3i and 3i +
    // 1, leaving 2 and 5 alone.
    QString text(8, u':');
    for (size_t i = 0; i < parts.size(); ++i) {
        text[static_cast<qsizetype>(i * 3)] = QChar(u'0' + parts[i] / 10);
        text[static_cast<qsizetype>(i * 3 + 1)] = QChar(u'0' + parts[i] % 10);
    }
    return text;
}

const LabelFont kDesignedLabelFont{u"ＭＳ Ｐゴシック"_s, 11.25, true, false};

// A label at its designed place (twips within the client area), in its
// designed look.
void setUpLabel(ClockLabel *label, TwipsRect place, QPoint clientOrigin, const QColor &foreColor)
{
    label->setGeometry(place.toPixelsRounded().translated(clientOrigin));
    label->setBackColor(Qt::black);
    label->setForeColor(foreColor);
    label->setLabelFont(kDesignedLabelFont);
}

} // namespace

ClockFace::ClockFace(QWidget *form, Clock &clock, Sound &sound, const Module1 &module, QPoint clientOrigin)
    : QObject(form), Label1(new ClockLabel(form)), Label2(new ClockLabel(form)), Command1(new DateButton(form)),
      m_clock(clock), m_sound(sound), m_module(module)
{
    Label1->setObjectName(u"Label1"_s);
    setUpLabel(Label1, TwipsRect(195, 90, 2055, 510), clientOrigin, Qt::magenta);
    Label2->setObjectName(u"Label2"_s);
    setUpLabel(Label2, TwipsRect(2235, 90, 495, 510), clientOrigin, Qt::white);
    Command1->setObjectName(u"Command1"_s);
    Command1->setGeometry(TwipsRect(53, 230, 142, 250).toPixelsRounded().translated(clientOrigin));
    Command1->setToolTip(u"日付を表示"_s);
    Command1->setAccessibleName(u"日付を表示"_s);
    Command1->setFocusPolicy(Qt::NoFocus);
    connect(Command1, &QPushButton::clicked, this, &ClockFace::Command1_Click);

    // Single-shot because each wait is computed afresh; a fixed interval would drift away from the
    // second's edge.
    Timer1.setSingleShot(true);
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &ClockFace::onTimer1);
    Timer2.setInterval(3000);
    connect(&Timer2, &QTimer::timeout, this, &ClockFace::Timer2_Timer);
    connect(&m_clock, &Clock::changed, this, qOverload<>(&ClockFace::Timer3_Timer));
}

void ClockFace::start()
{
    DisplayMode = 0;
    const QDateTime now = m_clock.now();
    // The second in which the face starts counts as shown, so the first tick waits for the next
    // one.
    m_lastSecond = now.toMSecsSinceEpoch() / 1000;
    armTimer1(now.toMSecsSinceEpoch());
    Timer3_Timer(now.date());
}

void ClockFace::armTimer1(qint64 msecsSinceEpoch)
{
    const qint64 msec = msecsSinceEpoch % 1000;
    // At 250 ms into a second this waits 1000 - 250 + 5 = 755 ms.
    Timer1.start(static_cast<int>(1000 - msec) + kTickDelayMs);
}

void ClockFace::onTimer1()
{
    // One reading of the clock serves the whole tick.
    const QDateTime now = m_clock.now();
    const qint64 msecs = now.toMSecsSinceEpoch();
    // A tick that arrives before the wall clock reached the next second (the
    // system time was set back, or the timer fired early) waits for it, so
    // that every second is shown exactly once.
    if (msecs / 1000 != m_lastSecond) {
        Timer1_Timer(now);
        Timer3_Timer(now.date());
    }
    // Needed on both paths: without it the single-shot timer would stay stopped.
    armTimer1(msecs);
}

void ClockFace::Command1_Click()
{
    DisplayMode = 1;
    // Drops the century: 2024/05/17 becomes 24/05/17.
    Label1->setText(m_clock.now().date().toString(u"yyyy/MM/dd").mid(2, 8));
    // Restarted, so that every press shows the date for the whole period.
    Timer2.start();
}

void ClockFace::Timer1_Timer()
{
    Timer1_Timer(m_clock.now());
}

void ClockFace::Timer1_Timer(const QDateTime &now)
{
    // Updated before the early return, so seconds that go by with the alarm off are not taken for
    // passed-over ones later.
    const qint64 previousSecond = std::exchange(m_lastSecond, now.toMSecsSinceEpoch() / 1000);
    if (DisplayMode == 0)
        Label1->setText(timeText(now.time()));
    if (m_module.AlarmSwitch != 1)
        return;
    if (Label1->text() == m_module.AlarmTime) {
        ring(now.date());
    } else if (DisplayMode == 0) {
        if (const std::optional<QDate> day = passedOverAlarm(previousSecond, now))
            ring(*day);
    }
}

std::optional<QDate> ClockFace::passedOverAlarm(qint64 previousSecond, const QDateTime &now) const
{
    // From second 100 to 103 this gives 2, the seconds 101 and 102; a clock set back gives a
    // negative count and no match.
    const qint64 skipped = m_lastSecond - previousSecond - 1;
    if (previousSecond < 0 || skipped < 1 || skipped > kCatchUpSeconds)
        return std::nullopt;
    for (qint64 back = 1; back <= skipped; ++back) {
        const QDateTime moment = now.addSecs(-back);
        // The date comes from the matched moment: 23:59:59 found at 00:00:01 belongs to the day
        // before.
        if (timeText(moment.time()) == m_module.AlarmTime)
            return moment.date();
    }
    return std::nullopt;
}

void ClockFace::ring(const QDate &day)
{
    // Both must match, so a changed alarm time can ring again on the same day.
    if (day == m_rangOn && m_module.AlarmTime == m_rangAt)
        return;
    m_rangOn = day;
    m_rangAt = m_module.AlarmTime;
    // The callback may outlive the face, hence the QPointer, and it keeps its own copy of the
    // time.
    m_sound.play(m_module.AlarmFile, [face = QPointer<ClockFace>(this), time = m_rangAt](const QString &reason) {
        if (!face)
            return;
        qWarning("pikora: the alarm of %s cannot be heard: %s", qPrintable(time), qPrintable(reason));
        emit face->alarmUnheard(time, reason);
    });
}

void ClockFace::Timer2_Timer()
{
    // Restores the time at once instead of leaving the date up until the next tick.
    Label1->setText(timeText(m_clock.now().time()));
    DisplayMode = 0;
}

void ClockFace::Timer3_Timer()
{
    Timer3_Timer(m_clock.now().date());
}

void ClockFace::Timer3_Timer(const QDate &today)
{
    // The weekday is set again only when the date changed.
    if (today == m_weekdayDate)
        return;
    m_weekdayDate = today;
    const int index = weekdayIndex(today);
    // A jump of exactly seven days changes the date but not the label.
    if (index == m_weekday)
        return;
    m_weekday = index;
    Label2->setText(weekdayTable()[static_cast<size_t>(index)]);
}
