// A clock label drawn a tick at a time looks as when drawn whole.
#include "support/TestEnvironment.h"

#include "clock/ClockLabel.h"

#include <QScreen>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

constexpr QColor kBack{0x80, 0xFF, 0xFF};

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
        QTest::addColumn<Qt::BGMode>("backStyle");
        QTest::addColumn<QFrame::Shape>("borderStyle");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("opaque, border") << Qt::OpaqueMode << QFrame::Box << false << u"07:05:09"_s << u"07:05:10"_s;
        QTest::newRow("opaque, no border") << Qt::OpaqueMode << QFrame::NoFrame << false << u"07:05:09"_s << u"07:05:10"_s;
        QTest::newRow("opaque, every digit") << Qt::OpaqueMode << QFrame::Box << false << u"09:59:59"_s << u"10:00:00"_s;
        QTest::newRow("opaque, italic overhang") << Qt::OpaqueMode << QFrame::Box << true << u"07:05:19"_s << u"07:05:20"_s;
        QTest::newRow("opaque, italic, into a kept neighbour") << Qt::OpaqueMode << QFrame::Box << true << u"07:15:20"_s << u"07:25:20"_s;
        QTest::newRow("transparent, border") << Qt::TransparentMode << QFrame::Box << false << u"07:05:09"_s << u"07:05:10"_s;
        QTest::newRow("transparent, italic") << Qt::TransparentMode << QFrame::NoFrame << true << u"09:59:59"_s << u"10:00:00"_s;
    }
    void tickLooksAsDrawnWhole()
    {
        QFETCH(Qt::BGMode, backStyle);
        QFETCH(QFrame::Shape, borderStyle);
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
        label.setForeColor(QColor(0x00, 0x00, 0x80));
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
        if (backStyle == Qt::OpaqueMode) {
            palette.setColor(QPalette::Window, kBack);
            window.setPalette(palette);
            label.setBackStyle(Qt::TransparentMode);
        }
        window.repaint();
        const QImage whole = onScreen(window).copy(label.geometry());
        QCOMPARE(ticked.size(), whole.size());
        QVERIFY(ticked == whole);
    }
};

PIKORA_TEST_MAIN(TestClockLabel)
#include "tst_clocklabel.moc"
