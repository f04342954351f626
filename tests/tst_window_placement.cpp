// Where the clock window stands: own moves told from the window manager's,
// resizes that keep the position, and screens of uneven sizes.
#include "support/ClockWindowFixture.h"
#include "support/FakeClock.h"
#include "support/FakeClockView.h"
#include "support/FakePointer.h"
#include "support/FakeVolumes.h"
#include "support/RecordingSound.h"
#include "support/TestEnvironment.h"

#include "app/Form1.h"
#include "app/window/ForeignSizes.h"
#include "app/window/FramePlacement.h"
#include "app/window/MoveReports.h"
#include "platform/ports/Pointer.h"
#include "platform/settingsfile/IniSettingsFile.h"
#include "platform/instance/SingleInstance.h"
#include "settings/Module1.h"
#include "settings/ScreenFit.h"
#include "settings/SettingsStore.h"

#include <QMoveEvent>
#include <QResizeEvent>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Clock1 = ClockWindowFixture;

// One step of a case: the program moves the window as a drag step does (top,
// then left), the window system reports a position, or it reports a resize.
struct Step {
    // Chooses how moveReports() plays the step. Own and Report read pos, in pixels. Resize leaves
    // it at (0, 0), because the test sends a fixed size of 400 x 400 instead.
    enum Kind { Own, Report, Resize } kind;
    QPoint pos;
};

Step own(int x, int y) { return {Step::Own, {x, y}}; }
Step report(int x, int y) { return {Step::Report, {x, y}}; }
Step resized() { return {Step::Resize, {}}; }

// A report of where the window stands, asked for at FramePlacement::request(wanted),
// with the frame extents the window manager reports, and whether that is its
// frame put at the asked place.
struct FramedReport {
    QPoint wanted;
    QPoint reported;
    QMargins frame;
    // The answer framedAtAskedPlace() must give for this report. It depends on the reports before
    // it as well, so the order within a row matters.
    bool framed;
};

// A size the window did not ask for, reported at a time (ms), and what the
// clock is to do with it.
struct ForeignReport {
    QSize size;
    qint64 at;
    ForeignSizes::Verdict verdict;
};

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name with
// _data added, so the two must be renamed together.
class TestWindowPlacement final : public QObject {
    Q_OBJECT

private slots:
    // The expected places are in pixels. Each row begins with an own move, so the result does not
    // rest on where Form_Load() put the window.
    void moveReports_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("own move reported late") << QList{own(10, 10), own(20, 20), report(10, 10)} << QPoint(20, 20);
        QTest::newRow("own moves reported out of order")
            << QList{own(10, 10), own(20, 20), own(30, 30), report(20, 20), report(10, 10), report(30, 30)}
            << QPoint(30, 30);
        // The first report must not use up the place for good: a second one for the same place
        // still changes nothing.
        QTest::newRow("own move reported twice") << QList{own(10, 10), report(10, 10), report(10, 10)}
                                                << QPoint(10, 10);
        // A drag step asks for the new top first: that half-way place is own too.
        QTest::newRow("half-way place of a drag step") << QList{own(40, 30), report(0, 30), report(40, 30)}
                                                      << QPoint(40, 30);
        QTest::newRow("window manager move") << QList{own(10, 10), report(10, 10), report(50, 60)}
                                            << QPoint(50, 60);
        QTest::newRow("window manager move before own reports")
            << QList{own(10, 10), report(77, 5)} << QPoint(77, 5);
        // (10, 10) was an own place once, but the report of (20, 20) has settled the moves up to
        // there. Coming after that, (10, 10) can only be a new move and is taken over.
        QTest::newRow("move back to an earlier own position")
            << QList{own(10, 10), report(10, 10), own(20, 20), report(20, 20), report(10, 10)} << QPoint(10, 10);
        QTest::newRow("reports of own moves after a window manager move")
            << QList{own(10, 10), report(10, 10), report(50, 60), report(50, 60)} << QPoint(50, 60);
        QTest::newRow("resize report") << QList{own(10, 10), own(20, 20), report(10, 10), resized()}
                                      << QPoint(20, 20);
    }
    void moveReports()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(QPoint, expected);
        Clock1 c;
        QVERIFY(c.form.Form_Load());
        // The window system's own reports of the start are in.
        QTest::qWait(20);
        for (const Step &step : steps) {
            switch (step.kind) {
            case Step::Own:
                // The order matters: after this call the window is asked to stand at the old left
                // and the new top. The row with the half-way place reports (0, 30) for own(40,
                // 30), which is this place when the old left is 0. Setting the left first would
                // make a different half-way place.
                c.form.setTopTwips(Twips::fromPixels(step.pos.y()));
                c.form.setLeftTwips(Twips::fromPixels(step.pos.x()));
                break;
            case Step::Report: {
                // Sent straight to the form, the event runs its handler before sendEvent()
                // returns. It does not itself move the widget, so Qt's own pos() can differ from
                // the reported place.
                QMoveEvent event(step.pos, c.form.pos());
                QCoreApplication::sendEvent(&c.form, &event);
                break;
            }
            case Step::Resize: {
                // A resize says nothing about the position. In its row the last report was the
                // outdated (10, 10), and the form must still hold (20, 20) afterwards.
                QResizeEvent event(QSize(400, 400), c.form.size());
                QCoreApplication::sendEvent(&c.form, &event);
                break;
            }
            }
        }
        // A pixel is 15 twips here, so an expected place of (50, 60) must read as 750 and 900.
        QCOMPARE(QPoint(int(c.form.leftTwips().count()), int(c.form.topTwips().count())), expected * 15);
        // A preset resizes in place: where the program has the window.
        c.form.ApplySizePreset(SizePreset::Small);
        // This looks at the real widget, which the made-up move events did not shift. After a
        // reported move to (50, 60) the preset must therefore place the window there itself, not
        // just change its size.
        QCOMPARE(c.form.geometry(), QRect(expected, QSize(195, 48)));
        QCOMPARE(QPoint(int(c.form.leftTwips().count()), int(c.form.topTwips().count())), expected * 15);
    }

    void framePlacement_data()
    {
        QTest::addColumn<QList<FramedReport>>("reports");
        QTest::addColumn<QPoint>("requestFor300x250");
        // The order is left, top, right, bottom. A window asked for at (300, 250) whose frame took
        // that place is thus reported at (302, 268).
        const QMargins i3(2, 18, 2, 2);
        const QMargins wide(32, 32, 32, 32);
        QTest::newRow("window put at the asked place")
            << QList<FramedReport>{{{300, 250}, {300, 250}, i3, false}} << QPoint(300, 250);
        QTest::newRow("no frame reported: the window manager's own move")
            << QList<FramedReport>{{{300, 250}, {302, 268}, {}, false}} << QPoint(300, 250);
        QTest::newRow("moved elsewhere although framed")
            << QList<FramedReport>{{{300, 250}, {500, 400}, i3, false}} << QPoint(300, 250);
        QTest::newRow("offset other than the frame's")
            << QList<FramedReport>{{{300, 250}, {302, 250}, i3, false}} << QPoint(300, 250);
        // icewm estimates a title bar it then leaves off the undecorated window.
        QTest::newRow("estimated frame left off")
            << QList<FramedReport>{{{300, 250}, {300, 250}, QMargins(0, 19, 0, 0), false}} << QPoint(300, 250);
        // One framed report is not enough to shift later requests: the next one shows the window
        // itself at the asked place, so request() must return (300, 250) unchanged.
        QTest::newRow("frame at the place of the first map only (i3)")
            << QList<FramedReport>{{{300, 250}, {302, 268}, i3, true}, {{300, 250}, {300, 250}, i3, false},
                                   {{400, 300}, {400, 300}, i3, false}}
            << QPoint(300, 250);
        // Two framed reports in a row establish the habit, and request() then subtracts the frame:
        // 300 - 32 = 268 and 250 - 32 = 218. The two reports after them show the window where it
        // was wanted, which is the correction working and must not undo it.
        QTest::newRow("frame at every asked place")
            << QList<FramedReport>{{{100, 200}, {132, 232}, wide, true},
                                   {{100, 200}, {132, 232}, wide, true},
                                   {{100, 200}, {100, 200}, wide, false},
                                   {{150, 220}, {150, 220}, wide, false}}
            << QPoint(268, 218);
        QTest::newRow("framed, then moved by the window manager")
            << QList<FramedReport>{{{300, 250}, {302, 268}, i3, true}, {{300, 250}, {10, 10}, i3, false}}
            << QPoint(300, 250);
    }
    void framePlacement()
    {
        QFETCH(QList<FramedReport>, reports);
        QFETCH(QPoint, requestFor300x250);
        // One object takes the whole row, as it learns from report to report. The request is
        // checked after the last one.
        FramePlacement placement;
        for (qsizetype i = 0; i < reports.size(); ++i) {
            const FramedReport &r = reports[i];
            QVERIFY2(placement.framedAtAskedPlace(r.wanted, r.reported, r.frame) == r.framed,
                     qPrintable(u"report %1"_s.arg(i)));
        }
        QCOMPARE(placement.request({300, 250}), requestFor300x250);
    }

    void foreignSizeIsTakenBack()
    {
        Clock1 c;
        QVERIFY(c.form.Form_Load());
        QTRY_VERIFY(c.form.windowHandle()->isExposed());
        // Taken once the window is exposed, so that it is the geometry on the screen that must
        // come back.
        const QRect own = c.form.geometry();
        // As a window manager that ignores the size hints carries out another
        // program's resize.
        c.form.setMinimumSize(0, 0);
        // QWIDGETSIZE_MAX is Qt's value for no limit. With the fixed size still set, the resize
        // below could be held back before the form saw a foreign size.
        c.form.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // Resizes the native window behind the widget, so the new size reaches the form as a
        // report and not as a call of its own.
        c.form.windowHandle()->resize(600, 400);
        QTRY_COMPARE(c.form.geometry(), own);
        // 4125 / 15 = 275 and, below, 1740 / 15 = 116: the size of the Big preset, in twips.
        QCOMPARE(c.form.widthTwips().count(), 4125.0);
        QCOMPARE(c.form.heightTwips().count(), 1740.0);
    }

    void foreignSizes_data()
    {
        using V = ForeignSizes::Verdict;
        QTest::addColumn<QList<ForeignReport>>("reports");
        const QSize slab(600, 400);
        const QSize other(300, 300);
        QTest::newRow("the same size again later, every time")
            << QList<ForeignReport>{{slab, 0, V::TakeBack}, {slab, 2000, V::TakeBack}, {slab, 4000, V::TakeBack},
                                    {slab, 6000, V::TakeBack}, {slab, 8000, V::TakeBack}};
        // Three quick repeats are taken back and the fourth, at 30 ms, gives up. GiveUp comes
        // once; after it the answer is Leave, even after a pause of almost five seconds.
        QTest::newRow("given back at once several times in a row: the window manager wins, once told")
            << QList<ForeignReport>{{slab, 0, V::TakeBack},   {slab, 10, V::TakeBack}, {slab, 20, V::TakeBack},
                                    {slab, 30, V::GiveUp},    {slab, 5000, V::Leave}};
        // The long pause starts a new row, so the quick repeats never add up to the fourth that
        // would give up.
        QTest::newRow("once at once, then later: still taken back")
            << QList<ForeignReport>{{slab, 0, V::TakeBack},    {slab, 10, V::TakeBack}, {slab, 2000, V::TakeBack},
                                    {slab, 2010, V::TakeBack}, {slab, 4000, V::TakeBack}};
        // By 40 ms the slab size has come four times, but the other size at 20 ms ended its row.
        // The one at 30 ms counts as a first again.
        QTest::newRow("another size between breaks the row")
            << QList<ForeignReport>{{slab, 0, V::TakeBack},   {slab, 10, V::TakeBack},  {other, 20, V::TakeBack},
                                    {slab, 30, V::TakeBack},  {slab, 40, V::TakeBack}};
        // The other size gets its own three attempts. Its fourth report gives Leave instead of
        // GiveUp, because giving up was already told at 3 ms.
        QTest::newRow("a second insisted size is left without another word")
            << QList<ForeignReport>{{slab, 0, V::TakeBack},   {slab, 1, V::TakeBack},  {slab, 2, V::TakeBack},
                                    {slab, 3, V::GiveUp},     {other, 10, V::TakeBack}, {other, 11, V::TakeBack},
                                    {other, 12, V::TakeBack}, {other, 13, V::Leave},   {other, 9000, V::Leave}};
    }
    void foreignSizes()
    {
        QFETCH(QList<ForeignReport>, reports);
        // The times are passed in, so pauses of seconds are tested without waiting. The object
        // must live through the whole row, since it counts repeats.
        ForeignSizes sizes;
        for (qsizetype i = 0; i < reports.size(); ++i) {
            const ForeignReport &r = reports[i];
            QVERIFY2(sizes.foreignSize(r.size, r.at) == r.verdict, qPrintable(u"report %1"_s.arg(i)));
        }
    }

    void sizeIsFixedAtEveryPreset()
    {
        Clock1 c;
        QVERIFY(c.form.Form_Load());
        for (const auto &[preset, size] : {std::pair{SizePreset::Small, QSize(195, 48)},
                                           std::pair{SizePreset::Big, QSize(275, 116)}}) {
            c.form.ApplySizePreset(preset);
            QCOMPARE(c.form.minimumSize(), size);
            QCOMPARE(c.form.maximumSize(), size);
            // A maximise the window manager set anyway is taken back.
            c.form.setWindowState(Qt::WindowMaximized);
            // Runs the event loop for a moment, so that a state change or an answer to it that is
            // still queued can arrive before the checks.
            QTest::qWait(20);
            QVERIFY(!(c.form.windowState() & Qt::WindowMaximized));
            QCOMPARE(c.form.size(), size);
        }
    }

    void unsettledOwnMovesAreBounded()
    {
        MoveReports reports;
        for (int i = 0; i < 1000; ++i)
            reports.requested({i, 0});
        // The oldest fell out; recent ones are still known as own.
        QVERIFY(reports.isWindowManagerMove({0, 0}));
        // Asked for again so that the check does not depend on how many moves are kept. The
        // request for 901 after it makes 900 an older move that is still awaited, not merely the
        // latest.
        reports.requested({900, 0});
        reports.requested({901, 0});
        QVERIFY(!reports.isWindowManagerMove({900, 0}));
    }

    void fittedOnScreens_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QPoint>("expected");
        // The left screen ends at y = 800 and the right one at 1024. The area below the left
        // screen lies within the desktop's bounding rectangle but on no screen.
        const QList<QRect> uneven{QRect(0, 0, 1280, 800), QRect(1280, 0, 1280, 1024)};
        QTest::newRow("one screen, partly off") << QList{QRect(0, 0, 1280, 800)} << QRect(-1, 700, 275, 116)
                                               << QPoint(-1, 700);
        QTest::newRow("on the short screen") << uneven << QRect(100, 600, 275, 116) << QPoint(100, 600);
        // The bottom edge would be at 789 + 116 = 905, past 800, so the window moves up to 800 -
        // 116 = 684.
        QTest::newRow("dead corner below the short screen") << uneven << QRect(100, 789, 275, 116)
                                                           << QPoint(100, 684);
        // Above y = 800 nothing of it shows on the short screen, while 195 of its 275 columns lie
        // on the tall one. It moves right to that screen's edge, 1280.
        QTest::newRow("across both, mostly on the tall one") << uneven << QRect(1200, 900, 275, 116)
                                                            << QPoint(1280, 900);
        // 180 columns lie on the short screen and 95 on the tall one, so it moves left to 1280 -
        // 275 = 1005.
        QTest::newRow("across both, mostly on the short one") << uneven << QRect(1100, 100, 275, 116)
                                                             << QPoint(1005, 100);
        QTest::newRow("wholly in the dead corner") << uneven << QRect(100, 900, 275, 116) << QPoint(100, 684);
        // Its left edge is outside the desktop as a whole, and such a window is left where it is,
        // unlike the row before.
        QTest::newRow("reaching out of the desktop stays")
            << uneven << QRect(-20, 900, 275, 116) << QPoint(-20, 900);
        // The window lies 420 pixels below the upper screen but 220 to the right of the lower one.
        // It goes to the lower, at 1280 - 195 = 1085, and keeps its top.
        QTest::newRow("screens one above the other, nearest is the lower")
            << QList{QRect(0, 0, 1920, 1080), QRect(0, 1080, 1280, 1024)} << QRect(1500, 1500, 195, 48)
            << QPoint(1085, 1500);
    }
    void fittedOnScreens()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, window);
        QFETCH(QPoint, expected);
        // The leading :: is needed: inside the class the plain name means this test slot, which
        // hides the function under test.
        QCOMPARE(::fittedOnScreens(window, screens), expected);
    }

    void storedPositionStaysWhileShownOnOneScreen()
    {
        QTemporaryDir dir;
        IniSettingsFile file(dir.filePath(u"Pikora.ini"_s));
        Settings::SettingsStore store(file);
        // The settings hold twips: 1500 / 15 = 100 and 13500 / 15 = 900, a place below the short
        // screen.
        QVERIFY(store.write(Settings::Keys::Left, u"1500"_s));
        QVERIFY(store.write(Settings::Keys::Top, u"13500"_s));
        FakeClockView clock;
        clock.desktop = QRect(0, 0, 2560, 1024);
        clock.screens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1280, 1024)};
        Module1 module;
        LoadSettings(clock, clock.screenLayout(), store, module, dir.path());
        QCOMPARE(clock.placements.back().pixels.topLeft(), QPoint(100, 900));
        // The window is shown once, moved up to 800 - 116 = 684 to fit the short screen. The
        // placement checked above still has the stored (100, 900).
        QCOMPARE(clock.shownAt, (std::vector<QPoint>{QPoint(100, 684)}));
        // The fitted place must not flow back into the position in twips, or saving it later would
        // replace the user's own place with the fitted one.
        QCOMPARE(clock.leftTwips().count(), 1500.0);
        QCOMPARE(clock.topTwips().count(), 13500.0);
    }
};

PIKORA_TEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
