// The clock window offscreen: start-up placement, the single-instance rule,
// dragging, the popup menu, tray clicks, the size buttons and close requests.
#include "support/Barrier.h"
#include "support/ClockWindowFixture.h"
#include "support/FakeClock.h"
#include "support/FakePointer.h"
#include "support/FakeVolumes.h"
#include "support/ModalAnswer.h"
#include "support/RecordingSound.h"
#include "support/TestEnvironment.h"

#include "app/Form1.h"
#include "clock/ClockLabel.h"
#include "menu/FrmMenus.h"
#include "platform/ports/Pointer.h"
#include "platform/settingsfile/IniSettingsFile.h"
#include "platform/instance/SingleInstance.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSettings>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The clock window with what these tests read back.
struct Clock1 : ClockWindowFixture {
    // Shows the picture and waits for its decoding to end.
    void showPicture(const QString &path)
    {
        // setPicture() may return before the picture is decoded, so the macro runs the event loop
        // until pictureDecoding() is false. It waits for the end of the decode, not for success: a
        // file that cannot be read ends it too.
        form.setPicture(path);
        QTRY_VERIFY(!form.pictureDecoding());
    }

    // Reads the file with its own QSettings instead of asking the form, so the tests compare what
    // was stored and not what the window holds in memory. Keys carry their group, as in
    // DspPoint/Left.
    [[nodiscard]] QStringList storedKeys() const
    {
        QSettings ini(file.path(), QSettings::IniFormat);
        return ini.allKeys();
    }
    [[nodiscard]] QString stored(const QString &key) const
    {
        // A key that is not there reads as an empty string, which differs from every number the
        // tests expect.
        QSettings ini(file.path(), QSettings::IniFormat);
        return ini.value(key).toString();
    }
};

// A mouse event where the fake pointer stands.
void sendMouse(const Clock1 &c, QWidget *target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held)
{
    // The local position is worked out from the global one at the moment of sending, so the two
    // agree even after the window has moved. With the window at (30, -10) and the pointer at (130,
    // 90), the form gets (100, 100).
    const QPointF global = c.pointer.position();
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, held, Qt::NoModifier);
    // sendEvent() delivers before it returns, so the event may live on the stack and its effects
    // can be checked on the next line.
    QCoreApplication::sendEvent(target, &event);
}

// Any name but the two labels gives the window itself; the rows named "Form" rely on that.
QWidget *target(Clock1 &c, const QString &name)
{
    if (name == u"Label1"_s)
        return c.form.face().label1();
    if (name == u"Label2"_s)
        return c.form.face().label2();
    return &c.form;
}

// Counts the paint events of a widget and the area they cover.
class PaintCounter final : public QObject {
public:
    // Counting starts here, so a counter has to be made after the paints that a test does not want
    // to count.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;
    QRegion region;

protected:
    bool eventFilter(QObject * /*watched*/, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            // The regions are joined over all paints, in the coordinates of the watched widget, so
            // boundingRect() later spans everything that was drawn.
            region += static_cast<QPaintEvent *>(event)->region();
        }
        // False lets the widget go on and paint itself; true would swallow the event and change
        // what is being measured.
        return false;
    }
};

// The name holds a space and characters outside ASCII, so each test that shows a picture tries
// such a path as well. A second call in the same folder overwrites the first picture.
QString writePicture(const QTemporaryDir &dir, QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir.filePath(u"背景 1.bmp"_s);
    image.save(path);
    return path;
}

} // namespace

// Qt Test runs a slot once for each row of the slot of the same name with _data. Every test makes
// its own Clock1, so no window or pointer position carries over from one row to the next.
class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void firstStartShowsDesignedWindowAtTopLeft()
    {
        Clock1 c;
        QVERIFY(c.form.Form_Load());
        QVERIFY(c.form.isVisible());
        // The designed size in twips is 4125 x 1740; at 15 twips a pixel that makes 275 x 116.
        QCOMPARE(c.form.geometry(), QRect(0, 0, 275, 116));
        QVERIFY(!c.form.topmostChecked());
        // Controls sit inside the one-pixel border at their rounded pixel places.
        QCOMPARE(c.form.face().label1()->geometry(), QRect(14, 7, 137, 34));
        QCOMPARE(c.form.face().label2()->geometry(), QRect(150, 7, 33, 34));
        QCOMPARE(c.form.findChild<QWidget *>(u"Picture2"_s)->geometry(), QRect(5, 7, 9, 9));
        QCOMPARE(c.form.findChild<QWidget *>(u"Picture1"_s)->geometry(), QRect(5, 33, 9, 9));
        QCOMPARE(c.form.face().command1()->geometry(), QRect(5, 16, 9, 17));
        // Command2 is never seen: no child of the window, so screen readers do not list it.
        QVERIFY(!c.form.findChild<QPushButton *>(u"Command2"_s));
        // Nothing was written by starting.
        QVERIFY(!QFile::exists(c.file.path()));
    }

    void secondInstanceIsToldAndEnds()
    {
        Clock1 first;
        QVERIFY(first.form.Form_Load());
        // The first window has to stay alive here, as it is the running instance that the second
        // one meets.
        Clock1 second;
        // Made before Form_Load(), since the message box opens and closes within that call and is
        // judged afterwards by what was recorded.
        ModalAnswer answer;
        QVERIFY(!second.form.Form_Load());
        QVERIFY(answer.seen);
        QCOMPARE(answer.text, u"既にピコラは起動しています！"_s);
        QCOMPARE(answer.title, u"確認"_s);
        QCOMPARE(answer.icon, QMessageBox::Warning);
        QVERIFY(!second.form.isVisible());
        // The refused start ends before any menus are made.
        QVERIFY(second.form.menus() == nullptr);
        QVERIFY(first.form.isVisible());
    }

    void drag_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("held");
        QTest::addColumn<bool>("moves");
        for (const QString &where : {u"Form"_s, u"Label1"_s, u"Label2"_s}) {
            // The column "held" is the button state during the moves; the press before them is a
            // left one in every row. The window follows only while the left button alone is held,
            // so left+right counts as no drag.
            QTest::newRow(qPrintable(where + u" left"_s)) << where << int(Qt::LeftButton) << true;
            QTest::newRow(qPrintable(where + u" right"_s)) << where << int(Qt::RightButton) << false;
            QTest::newRow(qPrintable(where + u" middle"_s)) << where << int(Qt::MiddleButton) << false;
            QTest::newRow(qPrintable(where + u" left+right"_s))
                << where << int(Qt::LeftButton | Qt::RightButton) << false;
            QTest::newRow(qPrintable(where + u" none"_s)) << where << int(Qt::NoButton) << false;
        }
    }
    void drag()
    {
        QFETCH(QString, where);
        QFETCH(int, held);
        QFETCH(bool, moves);
        Clock1 c;
        QVERIFY(c.form.Form_Load());
        QWidget *w = target(c, where);

        c.pointer.moveTo({100, 100});
        sendMouse(c, w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        // The window starts at (0, 0) and has to end displaced by the pointer's net travel. The
        // steps are (30, -10) and then (-5, 5), together (25, -5). The second step goes partly
        // back, so a move that counted the first step twice would show.
        c.pointer.moveTo({130, 90});
        sendMouse(c, w, QEvent::MouseMove, Qt::NoButton, Qt::MouseButtons(held));
        c.pointer.moveTo({125, 95});
        sendMouse(c, w, QEvent::MouseMove, Qt::NoButton, Qt::MouseButtons(held));
        const QPoint expected = moves ? QPoint(25, -5) : QPoint(0, 0);
        QCOMPARE(c.form.pos(), expected);
        // Twips have to follow the pixels, negative values included: 25 pixels are 375 twips and
        // -5 are -75.
        QCOMPARE(c.form.leftTwips().count(), expected.x() * 15.0);
        QCOMPARE(c.form.topTwips().count(), expected.y() * 15.0);

        // The release stores the place even when nothing moved, so the rows that do not drag
        // expect "0" twice. Form_Load() writes no file, so all 18 keys come from this release.
        sendMouse(c, w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(c.stored(u"DspPoint/Left"_s), QString::number(expected.x() * 15));
        QCOMPARE(c.stored(u"DspPoint/Top"_s), QString::number(expected.y() * 15));
        QCOMPARE(c.storedKeys().size(), 18);
    }

    void longVerticalStepDoesNotWrap()
    {
        Clock1 c;
        QVERIFY(c.form.Form_Load());
        c.pointer.moveTo({10, 10});
        sendMouse(c, &c.form, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        // 3000 px times 15 does not fit in 16 bits.
        c.pointer.moveTo({10, 3010});
        sendMouse(c, &c.form, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        // A signed 16-bit number ends at 32767, and 45000 would come out as -20536. The twips and
        // the pixel position are both checked, because either could wrap alone.
        QCOMPARE(c.form.topTwips().count(), 45000.0);
        QCOMPARE(c.form.y(), 3000);
    }

    void releaseOfAnyButtonWritesSnapshot_data()
    {
        QTest::addColumn<int>("button");
        // The right button has no row here because its press opens the popup menu, which
        // rightPressOpensPopupAtPointer() covers.
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }
    void releaseOfAnyButtonWritesSnapshot()
    {
        QFETCH(int, button);
        Clock1 c;
        QVERIFY(c.form.Form_Load());
        sendMouse(c, c.form.face().label1(), QEvent::MouseButtonPress, Qt::MouseButton(button), Qt::MouseButtons(button));
        sendMouse(c, c.form.face().label1(), QEvent::MouseButtonRelease, Qt::MouseButton(button), Qt::NoButton);
        // The window was neither moved nor resized, so the designed size is what gets stored: 275
        // x 15 = 4125 and 116 x 15 = 1740, as text.
        QCOMPARE(c.stored(u"DspPoint/Width"_s), u"4125"_s);
        QCOMPARE(c.stored(u"DspPoint/Height"_s), u"1740"_s);
        QCOMPARE(c.stored(u"DspPoint/Temae"_s), u"False"_s);
    }

    void rightPressOpensPopupAtPointer_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("background") << u"Form"_s;
        QTest::newRow("Label1") << u"Label1"_s;
        QTest::newRow("Label2") << u"Label2"_s;
    }
    void rightPressOpensPopupAtPointer()
    {
        QFETCH(QString, where);
        Clock1 c;
        QVERIFY(c.form.Form_Load());
        // This point lies below the window, which is 116 pixels high. That does not matter, as
        // sendMouse() hands the event straight to the widget.
        c.pointer.moveTo({200, 180});
        ModalAnswer answer;
        sendMouse(c, target(c, where), QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
        QVERIFY(answer.seen);
        QCOMPARE(answer.position, QPoint(200, 180));
        // The clock has to go on ticking after the menu was opened and closed.
        QVERIFY(c.form.face().timer1().isActive());
    }

    void trayCodes_data()
    {
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("popup");
        // "onTop" is set before the click, while "shown" and "popup" are expected after it. A left
        // press brings the hidden window back, except when it is set to stay on top.
        QTest::newRow("left press") << QSystemTrayIcon::Trigger << false << true << false;
        QTest::newRow("left press while always on top") << QSystemTrayIcon::Trigger << true << false << false;
        QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << false << false << false;
        QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << false << false << false;
        QTest::newRow("right press") << QSystemTrayIcon::Context << false << false << true;
        QTest::newRow("unknown") << QSystemTrayIcon::Unknown << false << false << false;
    }
    void trayCodes()
    {
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        QFETCH(bool, onTop);
        QFETCH(bool, shown);
        QFETCH(bool, popup);
        Clock1 c;
        QVERIFY(c.form.Form_Load());
        c.form.setTopmostChecked(onTop);
        // Hidden last, so that isVisible() further down tells what the tray click did and not what
        // setTopmostChecked() did.
        c.form.hide();
        c.pointer.moveTo({300, 400});
        ModalAnswer answer;
        c.form.Form_TrayMessage(reason);
        // Several rows expect that nothing happens. Waiting events are delivered first, so a popup
        // or a window that comes late would still be noticed.
        QVERIFY(Barrier::eventsDelivered());
        QCOMPARE(c.form.isVisible(), shown);
        QCOMPARE(answer.seen, popup);
        // From the tray the menu opens 128 pixels above the pointer, 400 - 128 = 272, and not
        // right at the pointer as it does from the window.
        if (popup)
            QCOMPARE(answer.position, QPoint(300, 272));
        QCOMPARE(c.form.pos(), QPoint(0, 0));
        QVERIFY(!QFile::exists(c.file.path()));
    }

    void sizeButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("width");
        // The pixel and twip columns describe the same size: 195 x 15 = 2925 wide and 48 x 15 =
        // 720 high. Note that height comes before width in the text columns.
        QTest::newRow("small") << u"Picture2"_s << QSize(195, 48) << u"720"_s << u"2925"_s;
        QTest::newRow("big") << u"Picture1"_s << QSize(275, 116) << u"1740"_s << u"4125"_s;
    }
    void sizeButtons()
    {
        QFETCH(QString, button);
        QFETCH(QSize, pixels);
        QFETCH(QString, height);
        QFETCH(QString, width);
        Clock1 c;
        QVERIFY(c.form.Form_Load());
        // A place away from the corner shows that resizing keeps the position: 450 twips are 30
        // pixels from the left and 300 are 20 from the top.
        c.form.setTopTwips(Twips(300));
        c.form.setLeftTwips(Twips(450));
        QTest::mouseClick(c.form.findChild<QWidget *>(button), Qt::LeftButton);
        QCOMPARE(c.form.geometry(), QRect(QPoint(30, 20), pixels));
        QCOMPARE(c.form.heightTwips().count(), height.toDouble());
        QCOMPARE(c.form.widthTwips().count(), width.toDouble());
        // The size button's press and release are its own: only its two keys are written.
        QCOMPARE(c.storedKeys(), (QStringList{u"DspPoint/Height"_s, u"DspPoint/Width"_s}));
        QCOMPARE(c.stored(u"DspPoint/Height"_s), height);
        QCOMPARE(c.stored(u"DspPoint/Width"_s), width);
    }

    void buttonPressesAreTheButtonsOwn_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("releasedOutside");
        const std::pair<const char *, Qt::MouseButton> buttons[]{
            {"left", Qt::LeftButton}, {"right", Qt::RightButton}, {"middle", Qt::MiddleButton}};
        // Three controls, three buttons and two places of release make 18 rows.
        for (const QString &control : {u"Command1"_s, u"Picture1"_s, u"Picture2"_s}) {
            for (const auto &[name, button] : buttons) {
                for (const bool outside : {false, true}) {
                    QTest::addRow("%s %s, released %s", qPrintable(control), name, outside ? "outside" : "on it")
                        << control << int(button) << outside;
                }
            }
        }
    }
    void buttonPressesAreTheButtonsOwn()
    {
        QFETCH(QString, control);
        QFETCH(int, button);
        QFETCH(bool, releasedOutside);
        Clock1 c;
        QVERIFY(c.form.Form_Load());
        // A drag of the face before leaves its anchor behind.
        c.pointer.moveTo({100, 60});
        // The drag runs from (100, 60) to (130, 80) and leaves the window at (30, 20). If a button
        // passed its own mouse events on to the window, the window would move from there or write
        // its snapshot.
        sendMouse(c, &c.form, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        c.pointer.moveTo({130, 80});
        sendMouse(c, &c.form, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        sendMouse(c, &c.form, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        const QPoint place(30, 20);
        QCOMPARE(c.form.pos(), place);
        // The release of the drag wrote the snapshot. With that file gone, whatever is stored
        // later comes from the button under test. The removal also proves that the drag did write.
        QVERIFY(QFile::remove(c.file.path()));

        QWidget *pressed = control == u"Command1"_s ? c.form.face().command1() : c.form.findChild<QWidget *>(control);
        QVERIFY(pressed);
        const auto mouseButton = Qt::MouseButton(button);
        ModalAnswer answer;
        c.pointer.moveTo(pressed->mapToGlobal(pressed->rect().center()));
        sendMouse(c, pressed, QEvent::MouseButtonPress, mouseButton, mouseButton);
        // The pointer slides off the button (the button keeps the mouse).
        for (const QPoint step : {QPoint(0, 10), QPoint(60, 40)}) {
            // Rows that release on the button leave at once and send no moves. Otherwise the first
            // step of 10 pixels already leaves Command1, which is 17 high, and by the places in
            // the first test ends over Picture1: window point (9, 24) becomes (9, 34).
            if (!releasedOutside)
                break;
            c.pointer.moveTo(c.pointer.position() + step);
            sendMouse(c, pressed, QEvent::MouseMove, Qt::NoButton, mouseButton);
        }
        sendMouse(c, pressed, QEvent::MouseButtonRelease, mouseButton, Qt::NoButton);
        QVERIFY(Barrier::eventsDelivered());

        QCOMPARE(c.form.pos(), place);
        QCOMPARE(c.form.leftTwips().count(), place.x() * 15.0);
        QCOMPARE(c.form.topTwips().count(), place.y() * 15.0);
        QVERIFY2(!answer.seen, "the popup menu opened");
        // A click is a left press released on the same control; all other combinations have to
        // leave no trace.
        const bool click = mouseButton == Qt::LeftButton && !releasedOutside;
        if (control == u"Command1"_s) {
            QVERIFY2(!QFile::exists(c.file.path()), "the settings file was written");
            // A click on Command1 takes the display mode from 0 to 1 without storing it.
            QCOMPARE(c.form.face().displayMode(), click ? 1 : 0);
        } else {
            // A click of a size button stores its two keys, nothing else does.
            QCOMPARE(c.storedKeys(), click ? (QStringList{u"DspPoint/Height"_s, u"DspPoint/Width"_s}) : QStringList());
        }
    }

    void transparentLabelShowsPictureThrough()
    {
        Clock1 c;
        QVERIFY(c.form.Form_Load());
        // Larger than the window in both directions, so the picture lies behind both labels and
        // there is something to cut off.
        c.showPicture(writePicture(c.dir, {400, 300}, Qt::red));
        // Only the part that can show is kept.
        QCOMPARE(c.form.picture().size(), Form1::kPictureKeep);
        ClockLabel *label1 = c.form.face().label1();
        // This point has to show bare background in each style below, so it lies three pixels in
        // from the side and near the bottom of the 34 pixel high label.
        const QPoint inside = label1->geometry().topLeft() + QPoint(3, 30);

        c.form.label(LabelId::Time).setBackStyle(Qt::TransparentMode);
        c.form.label(LabelId::Time).setBorderStyle(QFrame::NoFrame);
        QImage face = c.form.grab().toImage();
        QCOMPARE(face.pixelColor(inside), QColor(Qt::red));
        // Without a frame even the corner pixel of the label shows the picture.
        QCOMPARE(face.pixelColor(label1->geometry().topLeft()), QColor(Qt::red));
        // The weekday label stays opaque with its border.
        const QRect weekday = c.form.face().label2()->geometry();
        QCOMPARE(face.pixelColor(weekday.topLeft() + QPoint(3, 30)), QColor(Qt::black));

        // Going back to opaque has to hide the picture again without loading anything.
        c.form.label(LabelId::Time).setBackStyle(Qt::OpaqueMode);
        c.form.label(LabelId::Time).setBackColor(Qt::blue);
        face = c.form.grab().toImage();
        QCOMPARE(face.pixelColor(inside), QColor(Qt::blue));
    }

    void pictureCoversClientAreaOnly()
    {
        Clock1 c;
        QVERIFY(c.form.Form_Load());
        // At 20 x 10 the picture covers the points (1, 1) to (20, 10), so border, picture and
        // plain colour can all be probed in one grab.
        c.showPicture(writePicture(c.dir, {20, 10}, Qt::red));
        const QImage face = c.form.grab().toImage();
        QCOMPARE(face.pixelColor(0, 0), QColor(Qt::black)); // the border
        QCOMPARE(face.pixelColor(1, 1), QColor(Qt::red));   // the picture from the client area's corner
        QCOMPARE(face.pixelColor(25, 60), QColor(0x80, 0xFF, 0x80)); // the colour beyond it
        c.showPicture(QString());
        QVERIFY(c.form.picture().isNull());
        // Loaded again so that there is a picture to lose: a file that cannot be read must clear
        // the old one, not leave it standing.
        c.showPicture(writePicture(c.dir, {20, 10}, Qt::red));
        c.showPicture(c.dir.filePath(u"missing.jpg"_s));
        QVERIFY(c.form.picture().isNull());
        // Clearing ends a decode still running: its picture never comes.
        c.form.setPicture(writePicture(c.dir, {20, 10}, Qt::red));
        // Follows directly on the line before, with no event loop between, so the decode cannot
        // have answered yet.
        c.form.setPicture(QString());
        QVERIFY(!c.form.pictureDecoding());
        QVERIFY(c.form.picture().isNull());
    }

    void secondTickRepaintsTimeLabelAlone_data()
    {
        QTest::addColumn<Qt::BGMode>("backStyle");
        QTest::newRow("opaque") << Qt::OpaqueMode;
        QTest::newRow("transparent over a picture") << Qt::TransparentMode;
    }
    void secondTickRepaintsTimeLabelAlone()
    {
        QFETCH(Qt::BGMode, backStyle);
        Clock1 c;
        QVERIFY(c.form.Form_Load());
        c.showPicture(writePicture(c.dir, {400, 300}, Qt::red));
        c.form.label(LabelId::Time).setBackStyle(backStyle);
        // The timer slots are called by hand to bring both labels up to date, and repaint() with
        // processEvents() uses up the paints still due. Otherwise these would be counted with the
        // tick.
        c.form.face().Timer1_Timer();
        c.form.face().Timer3_Timer();
        c.form.repaint();
        QCoreApplication::processEvents();

        PaintCounter form(&c.form);
        PaintCounter weekday(c.form.face().label2());
        PaintCounter time(c.form.face().label1());
        // The fake clock steps one second ahead, so no real time has to pass.
        c.clock.advanceMs(1000);
        c.form.face().Timer1_Timer();
        c.form.face().Timer3_Timer(); // same day: nothing to draw
        QCoreApplication::processEvents();
        QCOMPARE(time.paints, 1);
        // 07:05:09 to 07:05:10: only the last two characters are drawn again.
        QVERIFY(time.region.boundingRect().width() < c.form.face().label1()->width() / 2);
        QCOMPARE(weekday.paints, 0);
        // An opaque label fills its own background, so the window beneath has nothing to draw. A
        // transparent one needs the window painted under it first, but no further than the label
        // reaches.
        if (backStyle == Qt::OpaqueMode)
            QCOMPARE(form.paints, 0);
        else
            QVERIFY(c.form.face().label1()->geometry().contains(form.region.boundingRect()));
    }

    void closeRequestEndsAtOnceWithoutSaving()
    {
        Clock1 c;
        QVERIFY(c.form.Form_Load());
        // The close has to come from inside the event loop: asking the application to quit before
        // exec() runs has no effect. The zero timer fires as soon as the loop starts.
        QTimer::singleShot(0, &c.form, [&c] { c.form.close(); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!QFile::exists(c.file.path()));
    }
};

PIKORA_TEST_MAIN(TestForm1)
#include "tst_form1.moc"
