/*
 * Pins down the text form of settings values in both directions, with tables of inputs and exact
 * results. The writing tests compare the produced text, so rounding, signs and trailing zeros are
 * all fixed. The reading tests expect an optional: an empty one means that the text is refused,
 * which keeps a bad entry apart from a stored zero or False. Each function ending in _data feeds
 * the test of the same name, and no test depends on another or on a file. The last test checks how
 * two default picture paths are built from a folder.
 */
#include "settings/SettingsKeys.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace Settings;

// Texts as the settings file holds them, and how they read back.
class TestSettingsConversions : public QObject {
    Q_OBJECT

private slots:
    void writesIntegers_data();
    void writesIntegers();
    void writesBooleans();
    void writesGeometry_data();
    void writesGeometry();
    void writesFontSizes_data();
    void writesFontSizes();

    void readsIntegers_data();
    void readsIntegers();
    void readsSingles_data();
    void readsSingles();
    void readsBooleans_data();
    void readsBooleans();

    void pictureDefaults();
};

void TestSettingsConversions::writesIntegers_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64{0} << u"0"_s;
    // Written in decimal: 128 * 65536 + 255 * 256 + 128 = 8454016.
    QTest::newRow("light green") << qint64{0x0080FF80} << u"8454016"_s;
    QTest::newRow("white") << qint64{16777215} << u"16777215"_s;
    QTest::newRow("negative") << qint64{-300} << u"-300"_s;
}

void TestSettingsConversions::writesIntegers()
{
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(Text::fromInt(value), text);
}

void TestSettingsConversions::writesBooleans()
{
    // Capitalised words whatever the system's language, so a file stays readable after the locale
    // changes.
    QCOMPARE(Text::fromBool(true), u"True"_s);
    QCOMPARE(Text::fromBool(false), u"False"_s);
}

void TestSettingsConversions::writesGeometry_data()
{
    QTest::addColumn<double>("twips");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 1740.0 << u"1740"_s;
    QTest::newRow("negative") << -20.0 << u"-20"_s;
    QTest::newRow("zero") << 0.0 << u"0"_s;
    // General number formatting may switch to 1e+07 for a value of this size, which this row rules
    // out.
    QTest::newRow("large, no exponent") << 10'000'000.0 << u"10000000"_s;
    QTest::newRow("fraction rounds down") << 1500.4 << u"1500"_s;
    // Rounding half to even would give 1500 here; this row and the next fix the direction away
    // from zero on both sides.
    QTest::newRow("half rounds away from zero") << 1500.5 << u"1501"_s;
    QTest::newRow("negative half") << -1500.5 << u"-1501"_s;
    // Rounding -0.4 gives a negative zero, whose sign must not reach the file.
    QTest::newRow("small negative is not -0") << -0.4 << u"0"_s;
}

void TestSettingsConversions::writesGeometry()
{
    QFETCH(double, twips);
    QFETCH(QString, text);
    QCOMPARE(Text::fromSingle(twips), text);
}

void TestSettingsConversions::writesFontSizes_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 20.0 << u"20"_s;
    // Only zeros after the decimal point may be dropped; otherwise 100 would shrink to 1.
    QTest::newRow("zeros of the whole part stay") << 100.0 << u"100"_s;
    QTest::newRow("quarter") << 11.25 << u"11.25"_s;
    QTest::newRow("one decimal") << 10.1 << u"10.1"_s;
    QTest::newRow("below one") << 0.5 << u"0.5"_s;
    QTest::newRow("four decimals") << 1000.0001 << u"1000.0001"_s;
    QTest::newRow("fifth decimal rounds down") << 8.33333 << u"8.3333"_s;
    QTest::newRow("fifth decimal rounds up") << 8.66666 << u"8.6667"_s;
    // To four decimals this is 20.0000, so the zeros have to be dropped after the rounding, and
    // the point with them.
    QTest::newRow("rounds to whole") << 19.99999 << u"20"_s;
}

void TestSettingsConversions::writesFontSizes()
{
    QFETCH(double, points);
    QFETCH(QString, text);
    QCOMPARE(Text::fromFontSize(points), text);
}

void TestSettingsConversions::readsIntegers_data()
{
    // A null QVariant: the read fails.
    QTest::addColumn<QString>("text");
    // The same text is read at two widths. A column is null where that width must refuse the text,
    // so one row can pass for 32 bits and fail for 16.
    QTest::addColumn<QVariant>("int16");
    QTest::addColumn<QVariant>("int32");

    QTest::newRow("plain") << u"1740"_s << QVariant(1740) << QVariant(1740);
    QTest::newRow("negative") << u"-20"_s << QVariant(-20) << QVariant(-20);
    QTest::newRow("plus sign") << u"+5"_s << QVariant(5) << QVariant(5);
    QTest::newRow("blanks around") << u" \t1740 \n"_s << QVariant(1740) << QVariant(1740);
    QTest::newRow("fraction rounds down") << u"1740.4"_s << QVariant(1740) << QVariant(1740);
    QTest::newRow("fraction rounds up") << u"1740.6"_s << QVariant(1741) << QVariant(1741);
    // The same rounding as in writing: away from zero, so -2.5 becomes -3 and not -2.
    QTest::newRow("half away from zero") << u"-2.5"_s << QVariant(-3) << QVariant(-3);
    QTest::newRow("no digits after the point") << u"7."_s << QVariant(7) << QVariant(7);
    QTest::newRow("no digits before the point") << u".6"_s << QVariant(1) << QVariant(1);
    QTest::newRow("exponent") << u"1e3"_s << QVariant(1000) << QVariant(1000);

    QTest::newRow("16-bit top") << u"32767"_s << QVariant(32767) << QVariant(32767);
    QTest::newRow("16-bit bottom") << u"-32768"_s << QVariant(-32768) << QVariant(-32768);
    QTest::newRow("above 16 bits") << u"32768"_s << QVariant() << QVariant(32768);
    QTest::newRow("below 16 bits") << u"-32769"_s << QVariant() << QVariant(-32769);
    // The range is judged after rounding: 32767.5 becomes 32768, one too many for 16 bits but fine
    // for 32.
    QTest::newRow("rounds above 16 bits") << u"32767.5"_s << QVariant() << QVariant(32768);
    QTest::newRow("32-bit top") << u"2147483647"_s << QVariant() << QVariant(2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, and the literal would give
    // the QVariant a wider type.
    QTest::newRow("32-bit bottom") << u"-2147483648"_s << QVariant() << QVariant(-2147483647 - 1);
    QTest::newRow("above 32 bits") << u"2147483648"_s << QVariant() << QVariant();
    QTest::newRow("below 32 bits") << u"-2147483649"_s << QVariant() << QVariant();
    QTest::newRow("rounds above 32 bits") << u"2147483647.5"_s << QVariant() << QVariant();
    QTest::newRow("huge") << u"99999999999999999999"_s << QVariant() << QVariant();
    // A double ends near 1.8e308, so this text overflows during parsing, before any integer range
    // is checked.
    QTest::newRow("beyond double") << u"1e400"_s << QVariant() << QVariant();

    QTest::newRow("empty") << QString() << QVariant() << QVariant();
    QTest::newRow("blanks only") << u"   "_s << QVariant() << QVariant();
    QTest::newRow("word") << u"abc"_s << QVariant() << QVariant();
    // The whole text has to be a number; a valid beginning is not enough.
    QTest::newRow("number then word") << u"12abc"_s << QVariant() << QVariant();
    QTest::newRow("C hexadecimal") << u"0x10"_s << QVariant() << QVariant();
    QTest::newRow("Basic hexadecimal") << u"&H10"_s << QVariant() << QVariant();
    QTest::newRow("group separator") << u"12,34"_s << QVariant() << QVariant();
    QTest::newRow("inner blank") << u"1 2"_s << QVariant() << QVariant();
    QTest::newRow("point alone") << u"."_s << QVariant() << QVariant();
    QTest::newRow("sign alone") << u"-"_s << QVariant() << QVariant();
    QTest::newRow("exponent without digits") << u"1e"_s << QVariant() << QVariant();
    // Floating-point parsers commonly accept inf and nan, but neither has an integer value.
    QTest::newRow("infinity") << u"inf"_s << QVariant() << QVariant();
    QTest::newRow("not a number") << u"nan"_s << QVariant() << QVariant();
    // These are digits in Unicode, yet only the ASCII ones count.
    QTest::newRow("full-width digits") << u"１２"_s << QVariant() << QVariant();
}

void TestSettingsConversions::readsIntegers()
{
    QFETCH(QString, text);
    QFETCH(QVariant, int16);
    QFETCH(QVariant, int32);

    const std::optional<qint16> narrow = Text::toInt16(text);
    // Compared before the value is touched: a mismatch leaves the test here, so an empty optional
    // is not dereferenced.
    QCOMPARE(narrow.has_value(), !int16.isNull());
    if (narrow)
        QCOMPARE(int{*narrow}, int16.toInt());

    const std::optional<qint32> wide = Text::toInt32(text);
    QCOMPARE(wide.has_value(), !int32.isNull());
    if (wide)
        QCOMPARE(*wide, int32.toInt());
}

void TestSettingsConversions::readsSingles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("whole") << u"20"_s << QVariant(20.0);
    QTest::newRow("quarter") << u"11.25"_s << QVariant(11.25);
    QTest::newRow("blanks around") << u" 11.25 "_s << QVariant(11.25);
    QTest::newRow("negative") << u"-3"_s << QVariant(-3.0);
    // Fits a double but not a single, which ends near 3.4e38, so the narrower limit decides even
    // though the result is a double.
    QTest::newRow("beyond single precision") << u"1e39"_s << QVariant();
    QTest::newRow("empty") << QString() << QVariant();
    QTest::newRow("word") << u"big"_s << QVariant();
    QTest::newRow("decimal comma") << u"11,25"_s << QVariant();
}

void TestSettingsConversions::readsSingles()
{
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    const std::optional<double> number = Text::toSingle(text);
    QCOMPARE(number.has_value(), !value.isNull());
    // The numbers in the table, such as 11.25, are exact in single precision, so reading them
    // through a narrower type changes nothing.
    if (number)
        QCOMPARE(*number, value.toDouble());
}

void TestSettingsConversions::readsBooleans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("True") << u"True"_s << QVariant(true);
    QTest::newRow("False") << u"False"_s << QVariant(false);
    QTest::newRow("lower case") << u"true"_s << QVariant(true);
    QTest::newRow("upper case") << u"FALSE"_s << QVariant(false);
    QTest::newRow("mixed case") << u"tRuE"_s << QVariant(true);
    QTest::newRow("blanks around") << u" True "_s << QVariant(true);
    QTest::newRow("maybe") << u"maybe"_s << QVariant();
    QTest::newRow("empty") << QString() << QVariant();
    // Only the two words are accepted. Numbers are refused, even -1 and 0, rather than turned into
    // a flag.
    QTest::newRow("integer true") << u"-1"_s << QVariant();
    QTest::newRow("integer false") << u"0"_s << QVariant();
    QTest::newRow("longer word") << u"Truex"_s << QVariant();
}

void TestSettingsConversions::readsBooleans()
{
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    const std::optional<bool> flag = Text::toBool(text);
    QCOMPARE(flag.has_value(), !value.isNull());
    if (flag)
        QCOMPARE(*flag, value.toBool());
}

void TestSettingsConversions::pictureDefaults()
{
    // The two defaults are different files and differ in letter case as well, which matters on
    // file systems that tell upper from lower case.
    QCOMPARE(startupPictureDefault(u"/opt/pikora"_s), u"/opt/pikora/SAMPLE.jpg"_s);
    QCOMPARE(cancelPictureDefault(u"/opt/pikora"_s), u"/opt/pikora/sample.bmp"_s);
}

// Needs only a core application without windows, so these tests run on a machine without a
// display.
QTEST_GUILESS_MAIN(TestSettingsConversions)
#include "tst_settings_conversions.moc"
