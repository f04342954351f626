// A clock label drawn a tick at a time looks as when drawn whole: offscreen,
// and on X11 (tests/e2e/test_clocklabel_x11.py), where an opaque label's
// ticks are drawn on the server.
#include "support/TestEnvironment.h"

#include "clock/ClockLabel.h"
#include "clock/ColorValue.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

constexpr quint32 kBack = 0xFFFF80;
constexpr quint32 kOtherBack = 0x80C0FF;
constexpr quint32 kFore = 0x800000;
constexpr quint32 kOtherFore = 0x0000C0;
const LabelFont kFont{u"IPAGothic"_s, 20, true, false};

// A change made between the first text and the tick, after the first text
// was drawn: the tick must not draw what was kept of the look before.
enum class Change { None, ForeColor, BackColor, Font, Border, Transparent, Opaque, Moved, Resized };

// The window as it is on the screen now.
QImage onScreen(QWidget &window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Every window shown, the label's own among them, has been drawn.
bool allExposed()
{
    const QWindowList windows = QGuiApplication::allWindows();
    return std::all_of(windows.cbegin(), windows.cend(), [](QWindow *w) {
        return !w->isVisible() || QTest::qWaitForWindowExposed(w);
    });
}

} // namespace

Q_DECLARE_METATYPE(Change)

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
        QTest::addColumn<Change>("change");
        const Change none = Change::None;
        QTest::newRow("opaque, border") << 1 << 1 << false << u"07:05:09"_s << u"07:05:10"_s << none;
        QTest::newRow("opaque, no border") << 1 << 0 << false << u"07:05:09"_s << u"07:05:10"_s << none;
        QTest::newRow("opaque, every digit") << 1 << 1 << false << u"09:59:59"_s << u"10:00:00"_s << none;
        QTest::newRow("opaque, italic overhang") << 1 << 1 << true << u"07:05:19"_s << u"07:05:20"_s << none;
        QTest::newRow("opaque, italic, into a kept neighbour")
            << 1 << 1 << true << u"07:15:20"_s << u"07:25:20"_s << none;
        QTest::newRow("transparent, border") << 0 << 1 << false << u"07:05:09"_s << u"07:05:10"_s << none;
        QTest::newRow("transparent, italic") << 0 << 0 << true << u"09:59:59"_s << u"10:00:00"_s << none;
        // The digits of the tick were all drawn before the change.
        QTest::newRow("opaque, new text colour")
            << 1 << 1 << false << u"01:10:10"_s << u"01:10:11"_s << Change::ForeColor;
        QTest::newRow("opaque, new background")
            << 1 << 1 << false << u"01:10:10"_s << u"01:10:11"_s << Change::BackColor;
        QTest::newRow("opaque, new font") << 1 << 1 << false << u"01:10:10"_s << u"01:10:11"_s << Change::Font;
        QTest::newRow("opaque, border removed")
            << 1 << 1 << false << u"01:10:10"_s << u"01:10:11"_s << Change::Border;
        QTest::newRow("transparent, new text colour")
            << 0 << 0 << false << u"01:10:10"_s << u"01:10:11"_s << Change::ForeColor;
        QTest::newRow("opaque made transparent")
            << 1 << 1 << false << u"01:10:10"_s << u"01:10:11"_s << Change::Transparent;
        QTest::newRow("transparent made opaque") << 0 << 1 << false << u"01:10:10"_s << u"01:10:11"_s << Change::Opaque;
        QTest::newRow("opaque, moved") << 1 << 1 << false << u"01:10:10"_s << u"01:10:11"_s << Change::Moved;
        QTest::newRow("opaque, resized") << 1 << 1 << false << u"01:10:10"_s << u"01:10:11"_s << Change::Resized;
    }
    void tickLooksAsDrawnWhole()
    {
        QFETCH(int, backStyle);
        QFETCH(int, borderStyle);
        QFETCH(bool, italic);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(Change, change);

        QWidget window;
        window.setFixedSize(220, 70);
        window.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(0x30, 0x80, 0x30));
        window.setPalette(palette);
        ClockLabel label(&window);
        label.setGeometry(12, 14, 180, 40);
        LabelFont font = kFont;
        font.italic = italic;
        label.setLabelFont(font);
        label.setBackColor(kBack);
        label.setForeColor(kFore);
        label.setBackStyle(backStyle);
        label.setBorderStyle(borderStyle);
        label.setText(from);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(allExposed());
        QCoreApplication::processEvents();
        if (QGuiApplication::platformName() == "xcb"_L1 && backStyle == 1) {
            const auto *surface = label.findChild<ServerSurface *>();
            QVERIFY2(surface && surface->isVisible(), "an opaque label on X11 draws on the server");
        }

        quint32 back = kBack;
        switch (change) {
        case Change::None:
            break;
        case Change::ForeColor:
            label.setForeColor(kOtherFore);
            break;
        case Change::BackColor:
            back = kOtherBack;
            label.setBackColor(back);
            break;
        case Change::Font:
            font.name = u"DejaVu Serif"_s;
            label.setLabelFont(font);
            break;
        case Change::Border:
            label.setBorderStyle(0);
            break;
        case Change::Transparent:
            label.setBackStyle(0);
            break;
        case Change::Opaque:
            label.setBackStyle(1);
            break;
        case Change::Moved:
            label.move(20, 8);
            break;
        case Change::Resized:
            label.setGeometry(4, 6, 200, 50);
            break;
        }
        QVERIFY(allExposed());
        QCoreApplication::processEvents();

        label.setText(to);
        QCoreApplication::processEvents();
        const QImage ticked = onScreen(window).copy(label.geometry());
        // Drawn whole; an opaque label as the same text blended over its colour.
        if (label.backStyle() == 1) {
            palette.setColor(QPalette::Window, ColorValue::toQColor(back));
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
