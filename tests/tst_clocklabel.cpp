// A clock label drawn a tick at a time looks as when drawn whole: offscreen,
// and on X11 (tests/e2e/test_clocklabel_x11.py), where a label's ticks are
// drawn on the server; each also at device pixel ratios 1.5 and 2.
#include "support/TestEnvironment.h"

#include "clock/ClockLabel.h"

#include <QPainter>

#include <array>
#include <memory>
#include <QScreen>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// The two backgrounds, the two text colours and the green of the window are far apart, so a pixel
// left over from an earlier look would differ from the right one and fail the exact comparison.
constexpr QColor kBack{0x80, 0xFF, 0xFF};
constexpr QColor kOtherBack{0xFF, 0xC0, 0x80};
constexpr QColor kFore{0x00, 0x00, 0x80};
constexpr QColor kOtherFore{0xC0, 0x00, 0x00};
// The test works on a copy: the row sets its italic, and Change::Font later replaces just the
// name.
const LabelFont kFont{u"IPAGothic"_s, 20, true, false};

// A change made between the first text and the tick, after the first text
// was drawn: the tick must not draw what was kept of the look before.
enum class Change {
    None, ForeColor, BackColor, Font, Border, Transparent, Opaque, Moved, Resized, Picture, WindowColor
};

// The window under the label: its colour and, where given, a picture whose
// every pixel differs from its neighbours', as the clock's window paints its
// own.
class Backdrop final : public QWidget {
public:
    void setPicture(const QImage &picture)
    {
        m_picture = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (m_picture.isNull())
            return;
        QPainter painter(this);
        painter.setClipRect(event->rect());
        painter.drawImage(QPoint(3, 2), m_picture);
    }

private:
    QImage m_picture;
};

QImage picture(int seed)
{
    QImage image(210, 64, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed) % 256, (y * 13 + x * 3) % 256, (x * y + seed * 5) % 256));
    }
    return image;
}

// The window as it is on the screen now.
QImage onScreen(QWidget &window)
{
    // Grabs through the screen rather than by rendering the widget, so that on X11 the pixels
    // drawn on the server are in the picture too. The fixed format leaves alpha out of the
    // comparison.
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The device pixels that lie wholly inside the label: at a ratio such as 1.5
// the ones at its edges are partly the window's, whose colour the reference
// of an opaque label changes.
QRect deviceRect(const QWidget &label)
{
    const qreal ratio = label.devicePixelRatioF();
    const QRect r = label.geometry();
    return QRect(QPoint(qCeil(r.x() * ratio), qCeil(r.y() * ratio)),
                 QPoint(qFloor((r.x() + r.width()) * ratio) - 1, qFloor((r.y() + r.height()) * ratio) - 1));
}

// Every window shown, the label's own among them, has been drawn.
bool allExposed()
{
    const QWindowList windows = QGuiApplication::allWindows();
    return std::all_of(windows.cbegin(), windows.cend(), [](QWindow *w) {
        // A hidden window is never exposed, so waiting for it would run into the timeout and fail.
        return !w->isVisible() || QTest::qWaitForWindowExposed(w);
    });
}

} // namespace

// Lets Change be the type of a test data column. The macro specialises a Qt template and so has to
// stand outside the anonymous namespace.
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
        QTest::addColumn<bool>("picture"); // the window paints a picture under the label
        const Change none = Change::None;
        QTest::newRow("opaque, border") << Qt::OpaqueMode << QFrame::Box << false << u"07:05:09"_s << u"07:05:10"_s << none << false;
        QTest::newRow("opaque, no border") << Qt::OpaqueMode << QFrame::NoFrame << false << u"07:05:09"_s << u"07:05:10"_s << none << false;
        QTest::newRow("opaque, every digit") << Qt::OpaqueMode << QFrame::Box << false << u"09:59:59"_s << u"10:00:00"_s << none << false;
        QTest::newRow("opaque, italic overhang") << Qt::OpaqueMode << QFrame::Box << true << u"07:05:19"_s << u"07:05:20"_s << none << false;
        QTest::newRow("opaque, italic, into a kept neighbour")
            << Qt::OpaqueMode << QFrame::Box << true << u"07:15:20"_s << u"07:25:20"_s << none << false;
        // The last cell narrower than the one before it: what it leaves is
        // background again.
        QTest::newRow("opaque, italic, last cell narrower")
            << Qt::OpaqueMode << QFrame::Box << true << u"07:05:20"_s << u"07:05:21"_s << none << false;
        QTest::newRow("transparent, border") << Qt::TransparentMode << QFrame::Box << false << u"07:05:09"_s << u"07:05:10"_s << none << false;
        QTest::newRow("transparent, italic") << Qt::TransparentMode << QFrame::NoFrame << true << u"09:59:59"_s << u"10:00:00"_s << none << false;
        // The digits of the tick were all drawn before the change.
        QTest::newRow("opaque, new text colour")
            << Qt::OpaqueMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::ForeColor << false;
        QTest::newRow("opaque, new background")
            << Qt::OpaqueMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::BackColor << false;
        QTest::newRow("opaque, new font") << Qt::OpaqueMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::Font << false;
        // Advances of an odd number of pixels: at a ratio such as 1.5 equal
        // characters side by side fall differently on the device pixels.
        QTest::newRow("opaque, new font, every digit")
            << Qt::OpaqueMode << QFrame::Box << false << u"09:59:59"_s << u"10:00:00"_s << Change::Font << false;
        QTest::newRow("opaque, border removed")
            << Qt::OpaqueMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::Border << false;
        QTest::newRow("transparent, new text colour")
            << Qt::TransparentMode << QFrame::NoFrame << false << u"01:10:10"_s << u"01:10:11"_s << Change::ForeColor << false;
        QTest::newRow("opaque made transparent")
            << Qt::OpaqueMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::Transparent << false;
        QTest::newRow("transparent made opaque") << Qt::TransparentMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::Opaque << false;
        QTest::newRow("opaque, moved") << Qt::OpaqueMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::Moved << false;
        QTest::newRow("opaque, resized") << Qt::OpaqueMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::Resized << false;
        // Each new character's glyph is made while its neighbours' are in use.
        QTest::newRow("opaque, many distinct characters")
            << Qt::OpaqueMode << QFrame::Box << false
            << u"一二三四五六七八九十百千万円年月日時分秒春夏秋冬東西南北上下左右前後内外天地山川海空花鳥風雲雨雪星光"_s
            << u"一二三四五六七八九十百千万円年月日時分秒春夏秋冬東西南北上下左右前後内外天地山川海空花鳥風雲雨雪星火"_s
            << none << false;
        // Every shape but none draws the same one-pixel border.
        for (const auto &[name, shape] : {std::pair{"panel", QFrame::Panel}, std::pair{"styled panel", QFrame::StyledPanel},
                                          std::pair{"windows panel", QFrame::WinPanel}, std::pair{"vertical line", QFrame::VLine}}) {
            QTest::addRow("opaque, %s border", name) << Qt::OpaqueMode << shape << false << u"07:05:09"_s << u"07:05:10"_s << none << false;
            QTest::addRow("transparent, %s border", name) << Qt::TransparentMode << shape << false << u"07:05:09"_s << u"07:05:10"_s << none << false;
        }
        // What shows through a transparent label: a picture, and changes of it.
        QTest::newRow("transparent over a picture") << Qt::TransparentMode << QFrame::Box << false << u"09:59:59"_s << u"10:00:00"_s << none << true;
        QTest::newRow("transparent, italic, over a picture")
            << Qt::TransparentMode << QFrame::NoFrame << true << u"07:15:20"_s << u"07:25:20"_s << none << true;
        QTest::newRow("transparent, italic, last cell narrower, over a picture")
            << Qt::TransparentMode << QFrame::NoFrame << true << u"07:05:20"_s << u"07:05:21"_s << none << true;
        QTest::newRow("opaque over a picture") << Qt::OpaqueMode << QFrame::Box << false << u"09:59:59"_s << u"10:00:00"_s << none << true;
        QTest::newRow("transparent, new picture")
            << Qt::TransparentMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::Picture << true;
        QTest::newRow("transparent, picture added")
            << Qt::TransparentMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::Picture << false;
        QTest::newRow("transparent, new window colour")
            << Qt::TransparentMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::WindowColor << false;
        QTest::newRow("transparent over a picture, moved")
            << Qt::TransparentMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::Moved << true;
        QTest::newRow("transparent over a picture, resized")
            << Qt::TransparentMode << QFrame::Box << false << u"01:10:10"_s << u"01:10:11"_s << Change::Resized << true;
        QTest::newRow("transparent over a picture, new text colour")
            << Qt::TransparentMode << QFrame::NoFrame << false << u"01:10:10"_s << u"01:10:11"_s << Change::ForeColor << true;
    }
    void tickLooksAsDrawnWhole()
    {
        QFETCH(Qt::BGMode, backStyle);
        QFETCH(QFrame::Shape, borderStyle);
        QFETCH(bool, italic);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(Change, change);
        QFETCH(bool, picture);

        Backdrop window;
        window.setFixedSize(220, 70);
        window.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(0x30, 0x80, 0x30));
        window.setPalette(palette);
        if (picture)
            window.setPicture(::picture(0));
        ClockLabel label(&window);
        label.setGeometry(13, 15, 180, 40);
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
        const bool onServer = QGuiApplication::platformName() == "xcb"_L1;
        if (onServer) {
            const auto *surface = label.findChild<ServerSurface *>();
            QVERIFY2(surface && surface->isVisible(), "a label on X11 draws on the server");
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
        case Change::Picture:
            window.setPicture(::picture(97));
            break;
        case Change::WindowColor:
            palette.setColor(QPalette::Window, QColor(0xA0, 0x30, 0x90));
            window.setPalette(palette);
            break;
        }
        QVERIFY(allExposed());
        // The window paints on this pass; what it painted under a transparent
        // label is looked at on the next.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        if (onServer) {
            const auto *surface = label.findChild<ServerSurface *>();
            QVERIFY2(surface && surface->isVisible(), "the label still draws on the server");
        }

        label.setText(to);
        QCoreApplication::processEvents();
        const QImage ticked = onScreen(window).copy(deviceRect(label));
        // Drawn whole by Qt; an opaque label as the same text blended over its
        // colour.
        if (label.backStyle() == Qt::OpaqueMode) {
            palette.setColor(QPalette::Window, back);
            window.setPalette(palette);
            window.setPicture(QImage());
            label.setBackStyle(Qt::TransparentMode);
        }
        QCoreApplication::processEvents();
        if (auto *surface = label.findChild<ServerSurface *>())
            surface->hide();
        window.repaint();
        QCoreApplication::processEvents();
        const QImage whole = onScreen(window).copy(deviceRect(label));
        QCOMPARE(ticked.size(), whole.size());
        QVERIFY(ticked == whole);
    }

    // Each label looks at what the window painted under it after a repaint,
    // by rendering the window: two transparent labels at rest, one pixel over
    // the other as the clock's are, do not wake each other.
    void transparentLabelsComeToRest()
    {
        QWidget window;
        window.setFixedSize(220, 70);
        std::array<std::unique_ptr<ClockLabel>, 2> labels;
        for (int i = 0; i < 2; ++i) {
            labels[i] = std::make_unique<ClockLabel>(&window);
            labels[i]->setGeometry(i == 0 ? QRect(12, 14, 140, 40) : QRect(151, 14, 50, 40));
            labels[i]->setLabelFont(kFont);
            labels[i]->setForeColor(kFore);
            labels[i]->setBackStyle(Qt::TransparentMode);
            labels[i]->setText(i == 0 ? u"07:05:09"_s : u"日"_s);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(allExposed());
        window.update();
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();

        struct PaintCount : QObject {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } count;
        window.installEventFilter(&count);
        for (int pass = 0; pass < 10; ++pass)
            QCoreApplication::processEvents();
        QCOMPARE(count.paints, 0);
    }

    // A translucent window is deeper than the screen, and Qt makes the
    // label's window as deep: the server's pictures cannot be copied into it,
    // and Qt paints the label.
    void windowOfAnotherDepthPaintsThroughQt()
    {
        QWidget window;
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.setFixedSize(220, 70);
        ClockLabel label(&window);
        label.setGeometry(12, 14, 180, 40);
        label.setLabelFont(kFont);
        label.setBackColor(kBack);
        label.setForeColor(kFore);
        label.setText(u"07:05:09"_s);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(allExposed());
        QCoreApplication::processEvents();
        const auto *surface = label.findChild<ServerSurface *>();
        QVERIFY(!surface || !surface->isVisible());

        label.setText(u"07:05:10"_s);
        QCoreApplication::processEvents();
        const QImage ticked = onScreen(window).copy(deviceRect(label));
        window.repaint();
        QCoreApplication::processEvents();
        QVERIFY(ticked == onScreen(window).copy(deviceRect(label)));
    }
};

PIKORA_TEST_MAIN(TestClockLabel)
#include "tst_clocklabel.moc"
