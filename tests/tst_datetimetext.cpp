// Reading typed times of day and writing them in the standard form; anything else, a date among it, is refused.
#include "support/TestEnvironment.h"

#include "dialogs/DateTimeText.h"

using namespace Qt::StringLiterals;

class TestDateTimeText : public QObject {
    Q_OBJECT

private slots:
    void timeOfDay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // null: not a time of day
        // Default-constructed and therefore null, which is what timeOfDay() asks for with isNull()
        // to tell a refusal from an expected text.
        const QString neither;

        QTest::newRow("hours and minutes") << u"7:30"_s << u"7:30:00"_s;
        // The standard form has no leading zero in the hour but two digits in minutes and seconds:
        // 09:05:00 becomes 9:05:00, and 16:2:3 becomes 16:02:03.
        QTest::newRow("leading zero dropped") << u"09:05:00"_s << u"9:05:00"_s;
        QTest::newRow("single-digit minutes and seconds") << u"16:2:3"_s << u"16:02:03"_s;
        QTest::newRow("midnight") << u"0:00"_s << u"0:00:00"_s;
        QTest::newRow("last second") << u"23:59:59"_s << u"23:59:59"_s;
        QTest::newRow("blanks around") << u"  16:20:30 \t"_s << u"16:20:30"_s;
        QTest::newRow("full-width digits and colon") << u"１６：２０"_s << u"16:20:00"_s;
        QTest::newRow("ideographic spaces around") << u"\u3000７:３０\u3000"_s << u"7:30:00"_s;

        // An afternoon mark adds 12 to the hour, so 4:20 becomes 16:20.
        QTest::newRow("午後") << u"午後4:20"_s << u"16:20:00"_s;
        QTest::newRow("午前") << u"午前4:20"_s << u"4:20:00"_s;
        // With a mark, 12 counts as hour 0: 午前12:05 is 0:05, and 午後12:05 is 0 + 12, so 12:05.
        QTest::newRow("午前 12 is midnight") << u"午前12:05"_s << u"0:05:00"_s;
        QTest::newRow("午後 12 is noon") << u"午後12:05"_s << u"12:05:00"_s;
        QTest::newRow("午後 with a blank") << u"午後　4:20:30"_s << u"16:20:30"_s;
        QTest::newRow("PM") << u"4:20 PM"_s << u"16:20:00"_s;
        QTest::newRow("am in lower case") << u"12:00am"_s << u"0:00:00"_s;
        QTest::newRow("12 PM is noon") << u"12:30:15 PM"_s << u"12:30:15"_s;


        QTest::newRow("empty") << QString() << neither;
        QTest::newRow("blanks only") << u"   "_s << neither;
        QTest::newRow("word") << u"abc"_s << neither;
        // Hour and minutes are the least that is accepted; seconds may be left out and become 00.
        QTest::newRow("hour alone") << u"16"_s << neither;
        // One past the end in each place: hours end at 23, minutes and seconds at 59.
        QTest::newRow("hour 24") << u"24:00"_s << neither;
        QTest::newRow("minute 60") << u"16:60"_s << neither;
        QTest::newRow("second 60") << u"16:20:60"_s << neither;
        QTest::newRow("three-digit minutes") << u"16:200"_s << neither;
        QTest::newRow("four parts") << u"1:2:3:4"_s << neither;
        QTest::newRow("trailing text") << u"16:20x"_s << neither;
        // A mark narrows the hour to 1 to 12, so 13 and 0 are refused although both are valid
        // hours without one.
        QTest::newRow("PM with hour 13") << u"13:00 PM"_s << neither;
        QTest::newRow("午前 with hour 0") << u"午前0:30"_s << neither;
        // One mark at most, and each kind has its place: 午前 and 午後 before the time, AM and PM
        // after it.
        QTest::newRow("午後 and PM together") << u"午後4:20 PM"_s << neither;
        QTest::newRow("AM in front") << u"AM 4:20"_s << neither;
        QTest::newRow("午後 after the time") << u"4:20午後"_s << neither;
        QTest::newRow("date") << u"2026/12/24"_s << neither;
        QTest::newRow("date with hyphens") << u"2026-1-5"_s << neither;
        QTest::newRow("full-width date") << u"２０２６／１２／２４"_s << neither;
        // A valid time beside a date is not picked out; the whole text is refused.
        QTest::newRow("date and time") << u"2026/12/24 7:30"_s << neither;
        QTest::newRow("time and date") << u"7:30 2026/12/24"_s << neither;
        QTest::newRow("date and midnight") << u"2026/12/24 0:00:00"_s << neither;
        QTest::newRow("date and 午後") << u"2026/12/24 午後1:00"_s << neither;
        QTest::newRow("no such day") << u"2026/2/30"_s << neither;
        QTest::newRow("month 13") << u"2026/13/1"_s << neither;
        QTest::newRow("mixed separators") << u"2026/12-24"_s << neither;
        QTest::newRow("two-digit year") << u"26/12/24"_s << neither;
        QTest::newRow("date and bad time") << u"2026/12/24 25:00"_s << neither;
        QTest::newRow("date and time without blank") << u"2026/12/247:30"_s << neither;
    }
    void timeOfDay()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<QString> result = DateTimeText::timeOfDay(text);
        // Whether there is a result is compared first, so a refused row ends here and a wrongly
        // accepted one fails before its text is looked at.
        QCOMPARE(result.has_value(), !expected.isNull());
        if (result)
            QCOMPARE(*result, expected);
    }
};

PIKORA_TEST_MAIN(TestDateTimeText)
#include "tst_datetimetext.moc"
