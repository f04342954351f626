// A clock label drawn a tick at a time looks as when drawn whole: offscreen,
// and on X11 (tests/e2e/test_clocklabel_x11.py), where an opaque label's
// ticks are drawn on the server.
#include "support/TestEnvironment.h"

#include "clock/ClockLabel.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

constexpr QColor kBack{0x80, 0xFF, 0xFF};
constexpr QColor kOtherBack{0xFF, 0xC0, 0x80};
constexpr QColor kFore{0x00, 0x00, 0x80};
constexpr QColor kOtherFore{0xC0, 0x00, 0x00};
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
        QTest::addColumn<Qt::BGMode>("backStyle");
        QTest::addColumn<QFrame::Shape>("borderStyle");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<Change>("change");
        const Change none = Change::None;
        QTest::newRow("opaque, border") << Qt::OpaqueMode << QFrame::Box << false << u"07:05:09"_s << u"07:05:10"_s << none;
        QTest::newRow("opaque, no border") << Qt::OpaqueMode << QFrame::NoFrame << false << u"07:05:09"_s << u"07:05:10"_s << none;
        QTest::newRow("opaque, every digit") << Qt::OpaqueMode << QFrame::Box << false << u"09:59:59"_s << u"10:00:00"_s << none;
        QTest::newRow("opaque, italic overhang") << Qt::OpaqueMode << QFrame::Box << true << u"07:05:19"_s << u"07:05:20"_s << none;
        QTest::newRow("opaque, italic, into a kept neighbour")
            << Qt::OpaqueMode << QFrame::Box << true << u"07:15:20"_s << u"07:25:20"_s << none;
        QTest::newRow("transparent, border") << Qt::TransparentMode << QFrame::Box << false << u"07:05:09"_s << u"07:05:10"_s << none;
        QTest::newRow("transparent, italic") << Qt::TransparentMode << QFrame::NoFrame << true << u"09:59:59"_s << u"10:00:00"_s << none;
        // The digits of the tick were all drawn before the change.
        QTest::newRow("opaque, new text colour")
            << Qt::OpaqueMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::ForeColor;
        QTest::newRow("opaque, new background")
            << Qt::OpaqueMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::BackColor;
        QTest::newRow("opaque, new font") << Qt::OpaqueMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::Font;
        QTest::newRow("opaque, border removed")
            << Qt::OpaqueMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::Border;
        QTest::newRow("transparent, new text colour")
            << Qt::TransparentMode << QFrame::NoFrame << false << u"01:10:10"_s << u"01:10:11"_s << Change::ForeColor;
        QTest::newRow("opaque made transparent")
            << Qt::OpaqueMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::Transparent;
        QTest::newRow("transparent made opaque") << Qt::TransparentMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::Opaque;
        QTest::newRow("opaque, moved") << Qt::OpaqueMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::Moved;
        QTest::newRow("opaque, resized") << Qt::OpaqueMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::Resized;
        // Each new character's glyph is made while its neighbours' are in use.
        QTest::newRow("opaque, many distinct characters")
            << Qt::OpaqueMode << QFrame::Box << false
            << u"一二三四五六七八九十百千万円年月日時分秒春夏秋冬東西南北上下左右前後内外天地山川海空花鳥風雲雨雪星光"_s
            << u"一二三四五六七八九十百千万円年月日時分秒春夏秋冬東西南北上下左右前後内外天地山川海空花鳥風雲雨雪星火"_s
            << none;
    }
    void tickLooksAsDrawnWhole()
    {
        QFETCH(Qt::BGMode, backStyle);
        QFETCH(QFrame::Shape, borderStyle);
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
        if (QGuiApplication::platformName() == "xcb"_L1 && backStyle == Qt::OpaqueMode) {
            const auto *surface = label.findChild<ServerSurface *>();
            QVERIFY2(surface && surface->isVisible(), "an opaque label on X11 draws on the server");
        }

        QColor back = kBack;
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
            label.setBorderStyle(QFrame::NoFrame);
            break;
        case Change::Transparent:
            label.setBackStyle(Qt::TransparentMode);
            break;
        case Change::Opaque:
            label.setBackStyle(Qt::OpaqueMode);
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
        if (label.backStyle() == Qt::OpaqueMode) {
            palette.setColor(QPalette::Window, back);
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
