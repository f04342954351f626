// The menu's appearance commands: colours, fonts, label transparency, the
// background picture, the size presets and always on top; the face's borders
// at every device pixel ratio.
#include "support/ClockWindowFixture.h"
#include "support/FakeClockWindow.h"
#include "support/ModalAnswer.h"
#include "support/TestEnvironment.h"

#include "clock/ClockFace.h"
#include "clock/ClockLabel.h"
#include "dialogs/PicFrm.h"
#include "menu/FontDialog.h"
#include "platform/toolkit/ToolkitSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>

#include <array>

using namespace Qt::StringLiterals;

namespace {

enum class Target { Form, TimeFore, TimeBack, WeekdayFore, WeekdayBack };

// Has to list each Target: the colour test walks this array to prove that the colours it did not
// choose stayed as they were, so one left out here would change unnoticed.
constexpr std::array kTargets{Target::Form, Target::TimeFore, Target::TimeBack, Target::WeekdayFore,
                              Target::WeekdayBack};

// Reads the fake's fields directly rather than through label(), with index 0 as the time label and
// index 1 as the weekday label, the same order labelOf() uses.
QColor colourOf(const FakeClockView &view, Target target)
{
    switch (target) {
    case Target::Form: return view.formBackColor;
    case Target::TimeFore: return view.labels[0].fore;
    case Target::TimeBack: return view.labels[0].back;
    case Target::WeekdayFore: return view.labels[1].fore;
    case Target::WeekdayBack: return view.labels[1].back;
    }
    // Reached only by a value outside the enum; the invalid colour returned then equals none of
    // the painted ones.
    return {};
}

// A face whose five colours and two fonts all differ.
void paint(FakeClockView &view)
{
    view.formBackColor = QColor(0x80, 0xFF, 0x80);
    view.labels[0].fore = Qt::magenta;
    view.labels[0].back = QColor(0x30, 0x20, 0x10);
    view.labels[1].fore = Qt::white;
    view.labels[1].back = QColor(0x60, 0x50, 0x40);
    // The two fonts also start with opposite bold and italic flags, so toggling bold is tried in
    // both directions: the time's goes on and the weekday's goes off.
    view.labels[0].font = {u"ＭＳ ゴシック"_s, 20, false, true};
    view.labels[1].font = {u"ＭＳ Ｐゴシック"_s, 11.25, true, false};
}

const FakeClockView::Label &labelOf(const FakeClockView &view, LabelId id)
{
    return view.labels.at(id == LabelId::Time ? 0 : 1);
}

LabelId otherLabel(LabelId id)
{
    return id == LabelId::Time ? LabelId::Weekday : LabelId::Time;
}

// The number of keys one SaveSettings() leaves in a file that held none. Tests compare
// stored().size() with it to tell a whole snapshot from a single written key, so it has to follow
// any key added to or dropped from the snapshot.
constexpr int kSnapshotKeys = 18;

} // namespace

Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(LabelId)

class TestAppearance : public QObject {
    Q_OBJECT
private slots:
    void colourStartsOnTheTargetAndSavesOnOk_data();
    void colourStartsOnTheTargetAndSavesOnOk();
    void colourOkWithoutChangeWritesTheWholeSnapshot();
    void customColoursLastForTheRunOnly();
    void fontStartsOnTheLabelAndSavesOnOk_data();
    void fontStartsOnTheLabelAndSavesOnOk();
    void transparencyWritesItsSectionThenStylesOneLabel_data();
    void transparencyWritesItsSectionThenStylesOneLabel();
    void removingThePictureStoresTheEmptyPath_data();
    void removingThePictureStoresTheEmptyPath();
    void removedPictureStaysRemovedThroughThePictureDialog();
    void sizeItemsApplyTheirPreset_data();
    void sizeItemsApplyTheirPreset();
    void alwaysOnTopTwiceReturnsToTheFirstState_data();
    void alwaysOnTopTwiceReturnsToTheFirstState();
    void bordersAreWholeAtEveryScale_data();
    void bordersAreWholeAtEveryScale();
};

void TestAppearance::colourStartsOnTheTargetAndSavesOnOk_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("setter"); // the call that applies 0x00563412
    QTest::addColumn<bool>("ok");
    const struct {
        const char *name;
        QString item;
        Target target;
        QString key;
        QString setter;
    } rows[] = {
        {"window", u"mnuFrameItem"_s, Target::Form, u"DspColor/FormBackColor"_s, u"setBackColor(5649426)"_s},
        {"time text", u"mnuTexItem"_s, Target::TimeFore, u"DspColor/Label1ForeColor"_s,
         u"setLabelForeColor(Time,5649426)"_s},
        {"time background", u"mnuBackItem"_s, Target::TimeBack, u"DspColor/Label1BackColor"_s,
         u"setLabelBackColor(Time,5649426)"_s},
        {"weekday text", u"mnuWfc"_s, Target::WeekdayFore, u"DspColor/Label2ForeColor"_s,
         u"setLabelForeColor(Weekday,5649426)"_s},
        {"weekday background", u"mnuWback"_s, Target::WeekdayBack, u"DspColor/Label2BackColor"_s,
         u"setLabelBackColor(Weekday,5649426)"_s},
    };
    // Both answers are tried for each of the five targets, which makes ten rows with names such as
    // "time text, cancel".
    for (const auto &row : rows) {
        for (const bool ok : {true, false}) {
            QTest::addRow("%s, %s", row.name, ok ? "OK" : "cancel")
                << row.item << row.target << row.key << row.setter << ok;
        }
    }
}

// Runs one colour command from menu to file: the dialog has to open on the target's present
// colour, OK has to change that colour alone and save, and Cancel has to leave both the face and
// the file untouched.
void TestAppearance::colourStartsOnTheTargetAndSavesOnOk()
{
    QFETCH(QString, item);
    QFETCH(Target, target);
    QFETCH(QString, key);
    QFETCH(QString, setter);
    QFETCH(bool, ok);
    MenuFixture f;
    paint(f.form.view);
    // A copy, because the command changes f.form.view in place and the checks below need the
    // colours from before.
    const FakeClockView before = f.form.view;
    const QColor chosen(0x12, 0x34, 0x56); // stored as 5649426, 0x563412

    QColor shown;
    // Has to exist before trigger(), which does not return until the colour dialog is closed. The
    // lambda writes to locals by reference, so they are declared ahead of it.
    ModalAnswer answer([&](QWidget *widget) {
        auto *dialog = qobject_cast<QColorDialog *>(widget);
        if (!dialog) {
            // Closing an unexpected window lets trigger() return, so the test fails on the
            // className check below instead of waiting for an answer.
            widget->close();
            return;
        }
        // Read before the colour is changed, so it is the colour the dialog opened with.
        shown = dialog->currentColor();
        if (ok) {
            dialog->setCurrentColor(chosen);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
    QVERIFY(f.trigger(item));

    QCOMPARE(answer.className, u"QColorDialog"_s);
    QCOMPARE(shown, colourOf(before, target));
    for (const Target other : kTargets) {
        // With OK on the time text, for instance, TimeFore has to be the chosen colour and the
        // other four their old ones; after Cancel all five have to be the old ones.
        const QColor expected = ok && other == target ? chosen : colourOf(before, other);
        QCOMPARE(colourOf(f.form.view, other), expected);
    }
    if (ok) {
        // The order matters: the colour is applied first, so the snapshot taken by SaveSettings()
        // already holds it. Red is the lowest byte of the number: 0x12 + 0x34 * 256 + 0x56 * 65536
        // = 18 + 13312 + 5636096 = 5649426.
        QCOMPARE(f.form.calls, (QStringList{setter, u"SaveSettings"_s}));
        QCOMPARE(f.stored().size(), kSnapshotKeys);
        QCOMPARE(f.stored().value(key), u"5649426"_s);
    } else {
        QCOMPARE(f.form.calls, QStringList{});
        QCOMPARE(f.file.operations, QStringList{});
    }
}

// Accepting the dialog untouched still counts as a change to save: the position, size, colours and
// fonts of the moment all go to the file, not just the colour the command is about.
void TestAppearance::colourOkWithoutChangeWritesTheWholeSnapshot()
{
    MenuFixture f;
    paint(f.form.view);
    // Values unlike the fake's starting ones, so the stored numbers can only come from the view.
    // They are expected back as twips, not pixels: 1500 stays 1500 rather than becoming 100, and
    // the negative top keeps its sign.
    f.form.view.left = 1500;
    f.form.view.top = -300;
    f.form.view.width = 2925;
    f.form.view.height = 720;
    ModalAnswer answer([](QWidget *widget) {
        if (auto *dialog = qobject_cast<QDialog *>(widget))
            dialog->accept();
    });
    QVERIFY(f.trigger(u"mnuFrameItem"_s));

    const QMap<QString, QString> stored = f.stored();
    QCOMPARE(stored.size(), kSnapshotKeys);
    QCOMPARE(stored.value(u"DspPoint/Left"_s), u"1500"_s);
    QCOMPARE(stored.value(u"DspPoint/Top"_s), u"-300"_s);
    QCOMPARE(stored.value(u"DspPoint/Width"_s), u"2925"_s);
    QCOMPARE(stored.value(u"DspPoint/Height"_s), u"720"_s);
    // 8454016 is 0x80FF80, which reads the same with red and blue exchanged. The byte order is
    // therefore proved by the colour test above and not here.
    QCOMPARE(stored.value(u"DspColor/FormBackColor"_s), u"8454016"_s);
    QCOMPARE(stored.value(u"TFont/FontName"_s), u"ＭＳ ゴシック"_s);
}

// Custom colours are kept by QColorDialog's static functions for the whole process, so they
// outlast the dialog; the test checks that they do, and that no file appears in the configuration
// folder because of them.
void TestAppearance::customColoursLastForTheRunOnly()
{
    ToolkitSettings::keepForTheRun();
    MenuFixture f;
    const QColor custom(0x12, 0x34, 0x56);
    ModalAnswer answer([&custom](QWidget *widget) {
        auto *dialog = qobject_cast<QColorDialog *>(widget);
        if (!dialog) {
            widget->close();
            return;
        }
        // As the dialog's "add to custom colours" button does.
        dialog->setCurrentColor(custom);
        QColorDialog::setCustomColor(0, custom);
        dialog->accept();
    });
    QVERIFY(f.trigger(u"mnuFrameItem"_s));
    QVERIFY(answer.seen);

    // The dialog is gone, which is when Qt would write its settings file.
    QCOMPARE(QColorDialog::customColor(0), custom);
    const QDir config(qEnvironmentVariable("XDG_CONFIG_HOME"));
    // A missing folder would also list no entries, so its existence is checked first to give the
    // empty list below a meaning.
    QVERIFY(config.exists());
    QCOMPARE(config.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QVERIFY(!QFileInfo::exists(u"/dev/null/QtProject.conf"_s));
}

void TestAppearance::fontStartsOnTheLabelAndSavesOnOk_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<LabelId>("label");
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("ok");
    for (const bool ok : {true, false}) {
        const char *answer = ok ? "OK" : "cancel";
        // The time label's font is kept in section TFont and the weekday's in YFont; the test puts
        // the key names behind these.
        QTest::addRow("time and date, %s", answer) << u"mnuFontItem"_s << LabelId::Time << u"TFont"_s << ok;
        QTest::addRow("weekday, %s", answer) << u"mnuWtxt"_s << LabelId::Weekday << u"YFont"_s << ok;
    }
}

// Follows the same path as the colour test, with the font dialog's own controls worked by the
// answer: it notes what they show, changes two of the four properties and presses a button.
void TestAppearance::fontStartsOnTheLabelAndSavesOnOk()
{
    QFETCH(QString, item);
    QFETCH(LabelId, label);
    QFETCH(QString, section);
    QFETCH(bool, ok);
    MenuFixture f;
    paint(f.form.view);
    const FakeClockView before = f.form.view;
    const LabelFont initial = labelOf(before, label).font;

    LabelFont shown;
    ModalAnswer answer([&](QWidget *widget) {
        auto *dialog = qobject_cast<FontDialog *>(widget);
        if (!dialog) {
            widget->close();
            return;
        }
        // The controls are found by object name and used without a null check, so the dialog has
        // to keep the names family, size, bold and italic.
        shown = {dialog->findChild<QComboBox *>(u"family"_s)->currentText(),
                 dialog->findChild<QDoubleSpinBox *>(u"size"_s)->value(),
                 dialog->findChild<QCheckBox *>(u"bold"_s)->isChecked(),
                 dialog->findChild<QCheckBox *>(u"italic"_s)->isChecked()};
        // 13.5 differs from both starting sizes, 20 and 11.25, and has a fraction that must
        // survive the way to the file. Family and italic are left alone to show that untouched
        // properties are kept.
        dialog->findChild<QDoubleSpinBox *>(u"size"_s)->setValue(13.5);
        dialog->findChild<QCheckBox *>(u"bold"_s)->toggle();
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    QVERIFY(f.trigger(item));

    QCOMPARE(answer.className, u"FontDialog"_s);
    QCOMPARE(shown, initial);
    // Checked for both answers: the label that was not chosen keeps its font even after OK.
    QCOMPARE(labelOf(f.form.view, otherLabel(label)).font, labelOf(before, otherLabel(label)).font);
    if (ok) {
        // The family was left alone: the stored name stays, installed or not.
        const LabelFont expected{initial.name, 13.5, !initial.bold, initial.italic};
        QCOMPARE(labelOf(f.form.view, label).font, expected);
        // The recorded call names the label but not the font, which is why the font itself is
        // compared separately above.
        QCOMPARE(f.form.calls, (QStringList{u"setLabelFont(%1)"_s.arg(label == LabelId::Time ? u"Time"_s : u"Weekday"_s),
                                            u"SaveSettings"_s}));
        const QMap<QString, QString> stored = f.stored();
        QCOMPARE(stored.size(), kSnapshotKeys);
        QCOMPARE(stored.value(section + u"/FontName"_s), initial.name);
        QCOMPARE(stored.value(section + u"/FontSize"_s), u"13.5"_s);
        // Bold was toggled, so the stored text is the opposite of the start: "True" for the time
        // label and "False" for the weekday.
        QCOMPARE(stored.value(section + u"/Bold"_s), initial.bold ? u"False"_s : u"True"_s);
    } else {
        QCOMPARE(labelOf(f.form.view, label).font, initial);
        QCOMPARE(f.form.calls, QStringList{});
        QCOMPARE(f.file.operations, QStringList{});
    }
}

void TestAppearance::transparencyWritesItsSectionThenStylesOneLabel_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<LabelId>("label");
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("style"); // as stored: 0 transparent without a border, 1 opaque with one
    QTest::newRow("time and date transparent") << u"mnuTbkcl"_s << LabelId::Time << u"form"_s << 0;
    QTest::newRow("time and date opaque") << u"mnuTbkof"_s << LabelId::Time << u"form"_s << 1;
    QTest::newRow("weekday transparent") << u"mnuDbkcl"_s << LabelId::Weekday << u"youbi"_s << 0;
    QTest::newRow("weekday opaque") << u"mnuDbkof"_s << LabelId::Weekday << u"youbi"_s << 1;
}

// Each command writes two keys of its own section and restyles one label. No SaveSettings is
// expected among the calls, so unlike the colour and font commands it stores no snapshot.
void TestAppearance::transparencyWritesItsSectionThenStylesOneLabel()
{
    QFETCH(QString, item);
    QFETCH(LabelId, label);
    QFETCH(QString, section);
    QFETCH(int, style);
    const auto backStyle = [](int stored) { return stored == 1 ? Qt::OpaqueMode : Qt::TransparentMode; };
    const auto borderStyle = [](int stored) { return stored == 1 ? QFrame::Box : QFrame::NoFrame; };
    MenuFixture f;
    // Both labels start with the opposite style, so a change is visible on the chosen label and
    // its absence on the other. For style 0 both begin opaque with a box, and afterwards only the
    // chosen one may be transparent without a frame.
    for (FakeClockView::Label &each : f.form.view.labels) {
        each.backStyle = backStyle(1 - style);
        each.borderStyle = borderStyle(1 - style);
    }
    const QString name = label == LabelId::Time ? u"Time"_s : u"Weekday"_s;
    // The lists fix the order as well as the content: the back style comes before the border
    // style, in the file and on the label alike.
    const QStringList writes{u"write %1/BackStyle=%2"_s.arg(section).arg(style),
                             u"write %1/BorderStyle=%2"_s.arg(section).arg(style)};
    const QStringList calls{u"setLabelBackStyle(%1,%2)"_s.arg(name).arg(style),
                            u"setLabelBorderStyle(%1,%2)"_s.arg(name).arg(style)};

    // Repeating the command writes the same again.
    QVERIFY(f.trigger(item));
    QVERIFY(f.trigger(item));

    // The second run has to repeat its writes and calls in full, even though the label already has
    // the style and the file already holds the values.
    QCOMPARE(f.file.operations, writes + writes);
    QCOMPARE(f.form.calls, calls + calls);
    const QString text = QString::number(style);
    // Comparing the whole map shows that nothing beyond these two keys was stored, and that the
    // repeated run replaced them instead of adding more.
    QCOMPARE(f.stored(), (QMap<QString, QString>{{section + u"/BackStyle"_s, text},
                                                  {section + u"/BorderStyle"_s, text}}));
    QCOMPARE(labelOf(f.form.view, label).backStyle, backStyle(style));
    QCOMPARE(labelOf(f.form.view, label).borderStyle, borderStyle(style));
    QCOMPARE(labelOf(f.form.view, otherLabel(label)).backStyle, backStyle(1 - style));
    QCOMPARE(labelOf(f.form.view, otherLabel(label)).borderStyle, borderStyle(1 - style));
}

void TestAppearance::removingThePictureStoresTheEmptyPath_data()
{
    QTest::addColumn<QString>("picture");
    QTest::newRow("picture set") << u"/pictures/cat.jpg"_s;
    QTest::newRow("no picture") << QString();
}

// Removing is stored as an empty path rather than by deleting the key, and it does the same work
// when there was no picture to begin with.
void TestAppearance::removingThePictureStoresTheEmptyPath()
{
    QFETCH(QString, picture);
    MenuFixture f;
    if (!picture.isEmpty()) {
        // A picture in use is known in three places: the file, the window and the module's
        // PicturePath. All three are filled so that each can be seen to be emptied.
        QVERIFY(f.store.write(Settings::Keys::Pic, picture));
        f.form.view.picture = picture;
        f.module.PicturePath = picture;
        // Forgets the write made by this preparation, so that operations holds the command's own
        // writes alone.
        f.file.operations.clear();
    }

    QVERIFY(f.trigger(u"mnuKaijyo"_s));

    QCOMPARE(f.file.operations, QStringList{u"write Form/Pic="_s});
    // Needed besides the comparison below, because value() returns an empty string for a missing
    // key too.
    QVERIFY(f.stored().contains(u"Form/Pic"_s));
    QCOMPARE(f.stored().value(u"Form/Pic"_s), QString());
    QCOMPARE(f.form.calls, QStringList{u"setPicture()"_s});
    QCOMPARE(f.form.view.picture, QString());
    // The picture dialog opened next shows no picture and cannot bring it back.
    QCOMPARE(f.module.PicturePath, QString());
}

// Goes one step beyond the test above: after the removal the picture dialog is opened and
// confirmed, which must not restore the old path from anything it remembered.
void TestAppearance::removedPictureStaysRemovedThroughThePictureDialog()
{
    MenuFixture f;
    const QString picture = u"/pictures/cat.jpg"_s;
    QVERIFY(f.store.write(Settings::Keys::Pic, picture));
    f.module.PicturePath = picture;
    f.form.view.picture = picture;

    QVERIFY(f.trigger(u"mnuKaijyo"_s));
    // No ModalAnswer is set up here: trigger() returns with the dialog still open, and the test
    // works it directly.
    QVERIFY(f.trigger(u"mnuPic"_s));
    PicFrm *dialog = f.menus.picFrm();
    QVERIFY(dialog);
    QCOMPARE(dialog->Text1->text(), QString());
    dialog->Command1->click();

    // The fallback "absent" tells a key stored with an empty text from a key that is not there.
    QCOMPARE(f.stored().value(u"Form/Pic"_s, u"absent"_s), QString());
    QCOMPARE(f.form.view.picture, QString());
}

void TestAppearance::sizeItemsApplyTheirPreset_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("call");
    QTest::newRow("big") << u"mnuBig"_s << u"ApplySizePreset(Big)"_s;
    QTest::newRow("small") << u"mnusmall"_s << u"ApplySizePreset(Small)"_s;
}

// The command only names a preset to the window. It writes nothing itself, and as the fake records
// size changes as calls too, the single entry shows that it sets no width or height of its own.
void TestAppearance::sizeItemsApplyTheirPreset()
{
    QFETCH(QString, item);
    QFETCH(QString, call);
    MenuFixture f;
    QVERIFY(f.trigger(item));
    QCOMPARE(f.form.calls, QStringList{call});
    QCOMPARE(f.file.operations, QStringList{});
}

void TestAppearance::alwaysOnTopTwiceReturnsToTheFirstState_data()
{
    QTest::addColumn<bool>("onTop");
    QTest::newRow("from an ordinary window") << false;
    QTest::newRow("from always on top") << true;
}

// Starting unchecked, the first trigger has to give a checked item, "True" in the file and
// setTopmost(true); the second gives unchecked, "False" and setTopmost(false). The other row runs
// the same steps reversed.
void TestAppearance::alwaysOnTopTwiceReturnsToTheFirstState()
{
    QFETCH(bool, onTop);
    MenuFixture f;
    // setChecked() does not emit triggered(), so preparing the state runs no command and leaves
    // calls empty.
    f.menus.Temae()->setChecked(onTop);
    // Two spellings are needed: recorded calls write a bool in lower case, while the settings file
    // stores it with a capital.
    const auto text = [](bool value) { return value ? u"true"_s : u"false"_s; };
    const auto stored = [](bool value) { return value ? u"True"_s : u"False"_s; };

    QVERIFY(f.trigger(u"Temae"_s));
    QCOMPARE(f.menus.Temae()->isChecked(), !onTop);
    QCOMPARE(f.stored().value(u"DspPoint/Temae"_s), stored(!onTop));

    QVERIFY(f.trigger(u"Temae"_s));
    QCOMPARE(f.menus.Temae()->isChecked(), onTop);
    QCOMPARE(f.stored().value(u"DspPoint/Temae"_s), stored(onTop));

    // Nothing moves or resizes the window.
    QCOMPARE(f.form.calls, (QStringList{u"setTopmost(%1)"_s.arg(text(!onTop)), u"SaveSettings"_s,
                                        u"setTopmost(%1)"_s.arg(text(onTop)), u"SaveSettings"_s}));
    // Two saves still leave one snapshot's worth of keys, as the second replaces the values of the
    // first.
    QCOMPARE(f.stored().size(), kSnapshotKeys);
}

void TestAppearance::bordersAreWholeAtEveryScale_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("picture"); // a picture fills the client area
    for (const qreal scale : {1.0, 1.5, 2.0}) {
        // %g drops needless zeros, so the rows are called "1", "1.5" and "2".
        QTest::addRow("%g", scale) << scale << false;
        QTest::addRow("%g, over a picture", scale) << scale << true;
    }
}

// Renders the real window into an image at the given pixel ratio and looks at single device
// pixels. A ratio of 1.5 is the hard case, as logical edges can then fall in the middle of a
// device pixel.
void TestAppearance::bordersAreWholeAtEveryScale()
{
    QFETCH(qreal, scale);
    QFETCH(bool, picture);
    ClockWindowFixture c;
    QVERIFY(c.form.Form_Load());
    if (picture) {
        // Made as large as the window, so the picture reaches the edges where the window's border
        // has to stay visible over it.
        QImage fill(c.form.size(), QImage::Format_RGB32);
        fill.fill(Qt::yellow);
        const QString path = c.dir.filePath(u"picture.png"_s);
        QVERIFY(fill.save(path));
        c.form.setPicture(path);
        // The picture is decoded while events are handled, so the test waits for the end of that;
        // rendering earlier could draw a face without it. The next check tells a finished load
        // from a failed one.
        QTRY_VERIFY(!c.form.pictureDecoding());
        QVERIFY(!c.form.picture().isNull());
    }
    // Backgrounds apart from the border's black.
    for (const LabelId id : {LabelId::Time, LabelId::Weekday})
        c.form.label(id).setBackColor(Qt::blue);
    // The size is in device pixels and rounded: a window 275 pixels wide needs 412.5 at a scale of
    // 1.5 and gets 413. Setting the ratio next makes render() paint in logical coordinates that
    // cover the whole image.
    QImage face((QSizeF(c.form.size()) * scale).toSize(), QImage::Format_RGB32);
    face.setDevicePixelRatio(scale);
    // A pixel that nothing paints stays red, so a gap at the edge fails the check for black.
    face.fill(Qt::red);
    c.form.render(&face);

    // The outermost device pixels of the window and of each bordered label are
    // the border's, and the border is one logical pixel wide.
    const auto checkRing = [&](const QRect &device, const QString &what) {
        // QRect's right() and bottom() are the last pixels inside, hence the inclusive loops. A
        // failed QVERIFY2 returns from this lambda only, so the rings after it are still checked.
        for (int x = device.left(); x <= device.right(); ++x) {
            for (const int y : {device.top(), device.bottom()})
                QVERIFY2(face.pixelColor(x, y) == Qt::black, qPrintable(u"%1 at %2,%3: %4"_s.arg(what).arg(x).arg(y).arg(face.pixelColor(x, y).name())));
        }
        for (int y = device.top(); y <= device.bottom(); ++y) {
            for (const int x : {device.left(), device.right()})
                QVERIFY2(face.pixelColor(x, y) == Qt::black, qPrintable(u"%1 at %2,%3: %4"_s.arg(what).arg(x).arg(y).arg(face.pixelColor(x, y).name())));
        }
        // The first pixel certain to lie past the border. At 1.5 the border can touch two device
        // pixels, 0 and 1, and ceil(1.5) = 2 steps over both; at 1.0 the step is 1 and at 2.0 it
        // is 2.
        const int inset = static_cast<int>(std::ceil(scale));
        // The middle row keeps clear of the top and bottom borders, which are black along their
        // whole length.
        const int middle = device.center().y();
        QVERIFY2(face.pixelColor(device.left() + inset, middle) != Qt::black, qPrintable(what));
        QVERIFY2(face.pixelColor(device.right() - inset, middle) != Qt::black, qPrintable(what));
    };
    checkRing(face.rect(), u"the window's border"_s);
    for (const ClockLabel *label : {c.form.face().label1(), c.form.face().label2()}) {
        // Makes sure that the label has a border at all, since the ring check assumes one.
        QCOMPARE(label->borderStyle(), QFrame::Box);
        // geometry() is relative to the label's parent, so using it as a place in the window needs
        // that parent to sit at the window's origin.
        const QRect logical = label->geometry();
        // Both edges are rounded, not the left edge and the width. With x 3, width 5 and scale 1.5
        // the edges 4.5 and 12 become 5 and 12, so the label covers pixels 5 to 11; a rounded
        // width of 8 would wrongly reach 12. The -1 is there because QRect takes its last pixel,
        // not the one after.
        const QRect device(QPoint(qRound(logical.x() * scale), qRound(logical.y() * scale)),
                           QPoint(qRound((logical.x() + logical.width()) * scale) - 1,
                                  qRound((logical.y() + logical.height()) * scale) - 1));
        checkRing(device, label->objectName());
    }
}

PIKORA_TEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
