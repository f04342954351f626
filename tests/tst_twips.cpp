// Twips to pixels by each of the two rules, and pixels to twips.
#include "settings/Twips.h"

#include <QTest>

// A pixel is 15 twips. One rule cuts toward zero, the other rounds to the nearest pixel with
// halves away from zero; the rows show where they part.
class TestTwips : public QObject {
    Q_OBJECT

private slots:
    void toPixels_data()
    {
        QTest::addColumn<double>("twips");
        QTest::addColumn<int>("truncated");
        QTest::addColumn<int>("rounded");

        QTest::newRow("zero") << 0.0 << 0 << 0;
        QTest::newRow("one pixel") << 15.0 << 1 << 1;
        // 130 / 15 is 8.67, so the rules give 8 and 9.
        QTest::newRow("two thirds up") << 130.0 << 8 << 9;
        QTest::newRow("a third up") << 20.0 << 1 << 1;
        QTest::newRow("half a pixel") << 7.5 << 0 << 1;
        QTest::newRow("one and a half") << 22.5 << 1 << 2;
        QTest::newRow("fraction of a twip dropped first") << 29.9 << 1 << 2;
        QTest::newRow("negative third") << -20.0 << -1 << -1;
        QTest::newRow("negative two thirds") << -25.0 << -1 << -2;
        // -7.5 / 15 is -0.5: cut to 0, rounded away from zero to -1.
        QTest::newRow("negative half") << -7.5 << 0 << -1;
        QTest::newRow("negative one and a half") << -22.5 << -1 << -2;
        // 32767 * 15 twips, a whole number of pixels, so both rules agree.
        QTest::newRow("far position") << 491505.0 << 32767 << 32767;
    }

    void toPixels()
    {
        QFETCH(double, twips);
        QFETCH(int, truncated);
        QFETCH(int, rounded);
        QCOMPARE(Twips(twips).toPixelsTruncated(), truncated);
        QCOMPARE(Twips(twips).toPixelsRounded(), rounded);
    }

    void fromPixels()
    {
        QCOMPARE(Twips::fromPixels(-3).count(), -45.0);
        // -7 pixels are -105 twips, which divide evenly, so truncation loses nothing on the way
        // back.
        QCOMPARE(Twips::fromPixels(-7).toPixelsTruncated(), -7);
    }
};

QTEST_GUILESS_MAIN(TestTwips)
#include "tst_twips.moc"
