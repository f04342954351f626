// A clock label drawn a tick at a time looks as when drawn whole.
#include "support/TestEnvironment.h"

#include "clock/ClockLabel.h"
#include "clock/ColorValue.h"

#include <QScreen>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

constexpr quint32 kBack = 0xFFFF80;

// The window as it is on the screen now.
QImage onScreen(QWidget &window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestClockLabel : public QObject {
    Q_OBJECT

private slots:
    void tickLooksAsDrawnWhole_data()
    {
        QTest::addColumn<int>("backStyle");
        QTest::addColumn<int>("borderStyle");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("opaque, border") << 1 << 1 << false << u"07:05:09"_s << u"07:05:10"_s;
        QTest::newRow("opaque, no border") << 1 << 0 << false << u"07:05:09"_s << u"07:05:10"_s;
        QTest::newRow("opaque, every digit") << 1 << 1 << false << u"09:59:59"_s << u"10:00:00"_s;
        QTest::newRow("opaque, italic overhang") << 1 << 1 << true << u"07:05:19"_s << u"07:05:20"_s;
        QTest::newRow("opaque, italic, into a kept neighbour") << 1 << 1 << true << u"07:15:20"_s << u"07:25:20"_s;
        QTest::newRow("transparent, border") << 0 << 1 << false << u"07:05:09"_s << u"07:05:10"_s;
        QTest::newRow("transparent, italic") << 0 << 0 << true << u"09:59:59"_s << u"10:00:00"_s;
    }
    void tickLooksAsDrawnWhole()
    {
        QFETCH(int, backStyle);
        QFETCH(int, borderStyle);
        QFETCH(bool, italic);
        QFETCH(QString, from);
        QFETCH(QString, to);

        QWidget window;
        window.setFixedSize(220, 70);
        window.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(0x30, 0x80, 0x30));
        window.setPalette(palette);
        ClockLabel label(&window);
        label.setGeometry(12, 14, 180, 40);
        label.setLabelFont({u"IPAGothic"_s, 20, true, italic});
        label.setBackColor(kBack);
        label.setForeColor(0x800000);
        label.setBackStyle(backStyle);
        label.setBorderStyle(borderStyle);
        label.setText(from);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();

        label.setText(to);
        QCoreApplication::processEvents();
        const QImage ticked = onScreen(window).copy(label.geometry());
        // Drawn whole; an opaque label as the same text blended over its colour.
        if (backStyle == 1) {
            palette.setColor(QPalette::Window, ColorValue::toQColor(kBack));
            window.setPalette(palette);
            label.setBackStyle(0);
        }
        window.repaint();
        const QImage whole = onScreen(window).copy(label.geometry());
        QCOMPARE(ticked.size(), whole.size());
        QVERIFY(ticked == whole);
    }
};

PIKORA_TEST_MAIN(TestClockLabel)
#include "tst_clocklabel.moc"
