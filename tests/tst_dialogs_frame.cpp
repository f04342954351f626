// The window, controls and keyboard of both settings dialogs.
#include "support/Barrier.h"
#include "support/FakeClockView.h"
#include "support/FakeVolumes.h"
#include "support/ModalAnswer.h"
#include "support/RecordingSound.h"
#include "support/TestEnvironment.h"

#include "dialogs/AlmFrm.h"
#include "dialogs/ChooserPanel.h"
#include "dialogs/PicFrm.h"
#include "platform/settingsfile/IniSettingsFile.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Says which dialog a data row runs on. resourceOf and the row names turn it into "alarm" or
// "picture".
enum class Dialog { Alarm, Picture };

// One dialog of each kind can be opened on these services, in an empty
// program folder.
struct Services {
    // The members are initialised in this order and destroyed in the reverse one. The settings
    // file takes its path from config and the store refers to the file, so config has to come
    // before file and file before store.
    QTemporaryDir program;
    QTemporaryDir config;
    IniSettingsFile file{config.filePath(u"Pikora.ini"_s)};
    Settings::SettingsStore store{file};
    RecordingSound sound;
    FakeVolumes volumes;
    FakeClockView clock;
    Module1 module;
    // Becomes null by itself when the dialog deletes itself on closing. The window test waits for
    // that, and the destructor relies on it to avoid a second delete.
    QPointer<QWidget> window;

    // Loads the form before showing it, then waits until the window is on screen, so a test starts
    // with a laid-out dialog. Both kinds get the same store, volumes and program folder; only the
    // alarm dialog takes the sound and only the picture dialog the clock.
    explicit Services(Dialog dialog)
    {
        if (dialog == Dialog::Alarm) {
            auto *form = new AlmFrm(module, store, sound, volumes, program.path());
            form->Form_Load();
            window = form;
        } else {
            auto *form = new PicFrm(module, store, clock, volumes, program.path());
            form->Form_Load();
            window = form;
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // Runs before the members are destroyed, so the dialog goes while the services it was given
    // still exist. Deleting null does nothing, which covers a dialog that has already closed.
    ~Services()
    {
        delete window.data();
    }

    // Finds a control by its object name; the result is null when no child bears that name.
    [[nodiscard]] QWidget *control(const QString &name) const
    {
        return window->findChild<QWidget *>(name);
    }
};

// Builds the resource path from dialog and kind: Dialog::Alarm with "icon" gives
// ":/dialogs/alarm-icon.png".
QString resourceOf(Dialog dialog, const QString &kind)
{
    return u":/dialogs/%1-%2.png"_s.arg(dialog == Dialog::Alarm ? u"alarm"_s : u"picture"_s, kind);
}

// Gives the caption of a label or button and a null string for other widgets. A null string
// compares equal to an empty one, so list and edit rows can leave their text column empty.
QString textOf(const QWidget *control)
{
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    return {};
}

} // namespace

// Lets addColumn and QFETCH carry the enum. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Dialog)

class TestDialogsFrame : public QObject {
    Q_OBJECT

private slots:
    void window_data()
    {
        QTest::addColumn<Dialog>("dialog");
        QTest::addColumn<QString>("caption");
        QTest::newRow("alarm") << Dialog::Alarm << u"アラームの設定"_s;
        QTest::newRow("picture") << Dialog::Picture << u"画像ファイルの選択"_s;
    }
    void window()
    {
        QFETCH(Dialog, dialog);
        QFETCH(QString, caption);
        Services s(dialog);
        QWidget *w = s.window;
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(w->size(), QSize(392, 283));
        QVERIFY(w->isWindow());
        const Qt::WindowFlags flags = w->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!w->windowIcon().isNull());
        // Both images are brought to one pixel format first, so that a difference in storage
        // format alone does not make them unequal.
        QCOMPARE(w->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 QImage(resourceOf(dialog, u"icon"_s)).convertToFormat(QImage::Format_ARGB32_Premultiplied));

        // The decorative picture lies behind the controls from the top-left
        // corner and shows through the labels.
        const QImage background(resourceOf(dialog, u"background"_s));
        // The picture is larger than the 392 by 283 window, so it is cut off at the right and
        // bottom and not scaled. A window pixel such as (390, 281) can therefore be compared with
        // the same pixel of the resource.
        QCOMPARE(background.size(), QSize(400, 310));
        const QImage shown = w->grab().toImage();
        const auto *label = s.window->findChild<QLabel *>(u"Label1"_s);
        for (const QPoint p : {QPoint(2, 2), QPoint(390, 281), label->geometry().topRight()})
            QCOMPARE(QColor(shown.pixel(p)), QColor(background.pixel(p)));

        // The close button closes and deletes the dialog.
        QVERIFY(w->close());
        // The deletion may arrive as a later event, so the check keeps the event loop running
        // until the pointer is null.
        QTRY_VERIFY(s.window.isNull());
    }

    void controls_data()
    {
        QTest::addColumn<Dialog>("dialog");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("accessibleName");
        // Adds one row, named for example "alarm Dir1". Without a separate accessible name the
        // visible text is expected: Command1 must be announced as "ＯＫ", while Dir1 has no text and
        // brings its own name.
        const auto row = [](Dialog dialog, const char *name, QRect geometry, const QString &text = {},
                            const QString &accessible = {}) {
            QTest::addRow("%s %s", dialog == Dialog::Alarm ? "alarm" : "picture", name)
                    << dialog << QString::fromLatin1(name) << geometry << text
                    << (accessible.isEmpty() ? text : accessible);
        };
        // These four controls have the same place and caption in both dialogs. The rows after the
        // loop differ, as File1 is 102 pixels high in one and 174 in the other.
        for (const Dialog d : {Dialog::Alarm, Dialog::Picture}) {
            row(d, "Dir1", {16, 16, 185, 188}, {}, u"フォルダー"_s);
            row(d, "Drive1", {16, 216, 185, 20}, {}, u"ドライブ"_s);
            row(d, "Command1", {16, 248, 81, 25}, u"ＯＫ"_s);
            row(d, "Command2", {120, 248, 81, 25}, u"キャンセル"_s);
        }
        row(Dialog::Alarm, "File1", {216, 16, 161, 102}, {}, u"ファイル"_s);
        row(Dialog::Alarm, "Label3", {216, 130, 129, 17}, u"設定された ＷＡＶＥ"_s);
        row(Dialog::Alarm, "Text1", {216, 143, 161, 18}, {}, u"設定された ＷＡＶＥ"_s);
        row(Dialog::Alarm, "Label2", {216, 171, 145, 17}, u"指定時間 ： 例  16:20:30"_s);
        row(Dialog::Alarm, "Text2", {216, 184, 161, 18}, {}, u"指定時間 ： 例  16:20:30"_s);
        row(Dialog::Alarm, "Check1", {216, 219, 13, 13}, {}, u"アラーム　ON-OFF"_s);
        row(Dialog::Alarm, "Label1", {243, 219, 97, 13}, u"アラーム　ON-OFF"_s);
        row(Dialog::Picture, "File1", {216, 16, 161, 174}, {}, u"ファイル"_s);
        row(Dialog::Picture, "Label1", {216, 203, 153, 17}, u"設定された画像"_s);
        row(Dialog::Picture, "Text1", {216, 216, 161, 18}, {}, u"設定された画像"_s);
    }
    void controls()
    {
        QFETCH(Dialog, dialog);
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(QString, accessibleName);
        Services s(dialog);
        const QWidget *control = s.control(name);
        QVERIFY(control);
        if (const auto *label = qobject_cast<const QLabel *>(control)) {
            // A caption may grow to the right to show its whole text.
            QCOMPARE(control->geometry().topLeft(), geometry.topLeft());
            QCOMPARE(control->height(), geometry.height());
            QVERIFY(control->width() >= geometry.width());
            QVERIFY(control->width() >= label->sizeHint().width());
        } else {
            QCOMPARE(control->geometry(), geometry);
        }
        QCOMPARE(textOf(control), text);
        // A control without an accessible name of its own is judged by its caption, so a plain
        // button passes without setting one.
        QCOMPARE(control->accessibleName().isEmpty() ? textOf(control) : control->accessibleName(),
                 accessibleName);
        if (const auto *label = qobject_cast<const QLabel *>(control))
            QVERIFY(!label->autoFillBackground());

        // A resized frame leaves the controls where they are.
        const QRect before = control->geometry();
        // Grows the window beyond its 392 by 283 pixels; a layout that stretched or moved the
        // controls would show up here.
        s.window->resize(600, 450);
        QCOMPARE(control->geometry(), before);
    }

    // The two orders differ: File1 comes fifth in the alarm dialog but second in the picture
    // dialog.
    void focusOrder_data()
    {
        QTest::addColumn<Dialog>("dialog");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("alarm") << Dialog::Alarm
                               << QStringList{u"Dir1"_s,  u"Drive1"_s, u"Command1"_s, u"Command2"_s,
                                              u"File1"_s, u"Text1"_s,  u"Text2"_s,    u"Check1"_s};
        QTest::newRow("picture") << Dialog::Picture
                                 << QStringList{u"Dir1"_s,     u"File1"_s,    u"Drive1"_s,
                                                u"Command1"_s, u"Command2"_s, u"Text1"_s};
    }
    void focusOrder()
    {
        QFETCH(Dialog, dialog);
        QFETCH(QStringList, order);
        Services s(dialog);
        // Keyboard focus exists only in an active window, so the test waits for activation before
        // it asks for the focus widget.
        s.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.window));
        QStringList visited;
        // Runs one step more than there are names. With the alarm dialog's eight controls the
        // ninth stop must be Dir1 again, which shows that Tab wraps round and that no unlisted
        // control takes the focus.
        for (qsizetype i = 0; i <= order.size(); ++i) {
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            visited << focused->objectName();
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        QCOMPARE(visited, order + QStringList{order.first()});
    }

    // Two dialogs, three controls and three keys give 18 rows. Return and keypad Enter are
    // separate key codes in Qt, so each has its own row.
    void enterAndEscapePressNothing_data()
    {
        QTest::addColumn<Dialog>("dialog");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        for (const Dialog d : {Dialog::Alarm, Dialog::Picture}) {
            const char *name = d == Dialog::Alarm ? "alarm" : "picture";
            for (const char *control : {"Command1", "Command2", "Text1"}) {
                QTest::addRow("%s %s Enter", name, control) << d << QString::fromLatin1(control) << int(Qt::Key_Return);
                QTest::addRow("%s %s keypad Enter", name, control)
                        << d << QString::fromLatin1(control) << int(Qt::Key_Enter);
                QTest::addRow("%s %s Esc", name, control) << d << QString::fromLatin1(control) << int(Qt::Key_Escape);
            }
        }
    }
    void enterAndEscapePressNothing()
    {
        QFETCH(Dialog, dialog);
        QFETCH(QString, focus);
        QFETCH(int, key);
        Services s(dialog);
        s.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.window));
        QWidget *control = s.control(focus);
        control->setFocus();
        // Stands ready before the key is sent, so that a message box opened by the key would be
        // noticed.
        const ModalAnswer box;
        QTest::keyClick(control, static_cast<Qt::Key>(key));
        // The checks below expect that nothing happened, so pending events are let through first;
        // a reaction that was only queued would otherwise be missed.
        QVERIFY(Barrier::eventsDelivered());
        QVERIFY(!box.seen);
        // The pointer is tested first, because a dialog closed by the key would have been deleted.
        QVERIFY(s.window && s.window->isVisible());
        QCOMPARE(s.sound.played, QStringList());
        QCOMPARE(s.clock.pictureRequests, QStringList());
    }

    void alarmPathBoxCannotBeEdited()
    {
        Services s(Dialog::Alarm);
        auto *form = qobject_cast<AlmFrm *>(s.window);
        form->Text1->setFocus();
        QTest::keyClicks(form->Text1, u"x.wav"_s);
        QCOMPARE(form->Text1->text(), QString());
        // The same kind of typing does reach Text2, which shows that Text1 stayed empty because it
        // refuses keys and not because none arrived.
        QTest::keyClicks(form->Text2, u"7:30"_s);
        QCOMPARE(form->Text2->text(), u"7:30"_s);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated
// meta-object code has to be included below it.
PIKORA_TEST_MAIN(TestDialogsFrame)
#include "tst_dialogs_frame.moc"
