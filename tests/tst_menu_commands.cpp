// The menu's commands that leave the face alone: reset, exit, the date and
// time tool and the help window.
#include "support/Barrier.h"
#include "support/FakeClockWindow.h"
#include "support/ModalAnswer.h"
#include "support/TestEnvironment.h"

#include "dialogs/AlmFrm.h"
#include "dialogs/PicFrm.h"
#include "platform/ui/HelpViewer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QScrollBar>
#include <QTextBrowser>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The build puts the help file beside the test, as beside the program.
QString programDir()
{
    // Needs the application object to exist, so call it from inside a test and not from a static
    // initializer.
    return QCoreApplication::applicationDirPath();
}

// Creates the file or truncates an existing one. A short write counts as a failure, and write()
// gives -1 on an error, which never equals the size.
bool writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    // Closing flushes the buffered bytes and gives up the write handle. Linux refuses to execute a
    // file that is still open for writing.
    file.close();
    // Adds the owner's execute bit to the permissions the file already has. A plain file returns
    // true here without its permissions being touched.
    return !executable || file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// A file that is missing gives an empty string, just as an empty one does, so a test can poll for
// a record that has not been written yet.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A stand-in for a date and time tool: it writes its name and arguments,
// one a line, to <name>.ran in its folder.
bool writeFakeTool(const QDir &folder, const QString &name)
{
    const QString record = folder.filePath(name + u".ran"_s);
    const QString script = u"#!/bin/sh\nprintf '%s\\n' \"${0##*/}\" \"$@\" > '%1'\n"_s.arg(record);
    return writeFile(folder.filePath(name), script.toUtf8(), true);
}

// Counts the close events that a window receives.
class CloseCounter final : public QObject {
public:
    int closes = 0;

protected:
    // Passing the event on to the base class, which returns false, lets the window still handle
    // it, so counting a close does not prevent it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        return QObject::eventFilter(watched, event);
    }
};

// Walks the menu depth first: an item A with a submenu of B and C, followed by D, gives A, B, C,
// D. Separators are left out, since there is nothing in them for the help text to explain.
QStringList captions(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator())
            continue;
        texts.append(action->text());
        if (const QMenu *submenu = action->menu())
            texts.append(captions(*submenu));
    }
    return texts;
}

// The dialog that the item opens, as the menu keeps it.
QWidget *dialogOf(const FrmMenus &menus, const QString &item)
{
    // Any name other than mnuAlm gives the picture dialog, so a new dialog item needs its own
    // branch here. The result is null while the menu keeps no such dialog.
    if (item == u"mnuAlm"_s)
        return menus.almFrm();
    return menus.picFrm();
}

} // namespace

// Each test builds its own MenuFixture, so no dialog or setting carries over to the next. Qt Test
// pairs a test with the slot of the same name ending in _data and runs it once for each row.
class TestMenuCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void resetDeletesTheEntryAndNothingElse_data();
    void resetDeletesTheEntryAndNothingElse();
    void exitRemovesTheTrayIconThenEndsTheLoop();

    void dialogOpensOnceAndComesForward_data();
    void dialogOpensOnceAndComesForward();
    void dialogClosedButNotYetDeletedIsReplaced_data();
    void dialogClosedButNotYetDeletedIsReplaced();
    void dialogsStillOpenGoWithTheMenu();

    void dateTimeStartsTheFirstToolOnPath_data();
    void dateTimeStartsTheFirstToolOnPath();
    void dateTimeTellsWhenNoToolStarts_data();
    void dateTimeTellsWhenNoToolStarts();
    void dateTimeTellsWhenTheToolEndsAtOnce_data();
    void dateTimeTellsWhenTheToolEndsAtOnce();

    void helpOpensOnTheTopicsAndCloses();
    void helpTellsWhenTheFileCannotBeRead_data();
    void helpTellsWhenTheFileCannotBeRead();
    void helpDocumentCoversTheClock();

private:
    // Kept as raw bytes, so that cleanup() puts back what init() read without a text conversion in
    // between.
    QByteArray m_path;
    QByteArray m_desktop;
};

// Runs before each test and each data row, so the values saved are those from before that row
// changes them.
void TestMenuCommands::init()
{
    m_path = qgetenv("PATH");
    m_desktop = qgetenv("XDG_CURRENT_DESKTOP");
}

// The restoring is done here and not at the end of the tests because a failed QVERIFY or QCOMPARE
// returns from the test at once, while cleanup() still runs.
void TestMenuCommands::cleanup()
{
    qputenv("PATH", m_path);
    qputenv("XDG_CURRENT_DESKTOP", m_desktop);
}

void TestMenuCommands::resetDeletesTheEntryAndNothingElse_data()
{
    QTest::addColumn<bool>("storedBefore");
    QTest::addColumn<bool>("deletable"); // false: a folder stands where the file should be
    QTest::newRow("first run, nothing stored") << false << true;
    QTest::newRow("settings stored") << true << true;
    // storedBefore has to be false here: with a folder in the file's place, the test could not
    // store anything first.
    QTest::newRow("cannot be deleted") << false << false;
}

// Puts values both in the store and in the running program, triggers the reset, then checks that
// only the store was emptied.
void TestMenuCommands::resetDeletesTheEntryAndNothingElse()
{
    QFETCH(bool, storedBefore);
    QFETCH(bool, deletable);
    MenuFixture f;
    if (storedBefore) {
        QVERIFY(f.form.SaveSettings());
        QVERIFY(f.store.write(Settings::Keys::Pic, u"/pictures/cat.jpg"_s));
        QVERIFY(f.store.write(Settings::Keys::AlarmTime, u"07:00:00"_s));
    }
    // Makes the settings path itself a folder. The folder inside keeps it from being empty, so
    // even a call that removes empty folders would fail on it.
    if (!deletable)
        QVERIFY(QDir().mkpath(f.file.path() + u"/kept"_s));
    // These live values are compared again at the end, to show that a reset leaves the running
    // program as it was.
    f.menus.Temae()->setChecked(true);
    f.module.AlarmTime = u"07:00:00"_s;
    f.module.AlarmSwitch = 1;
    f.module.PicturePath = u"/pictures/cat.jpg"_s;
    // Cleared after the setup, so that the lists checked below hold only what the reset itself
    // caused.
    f.form.calls.clear();
    f.file.operations.clear();

    // Set up before the trigger, so that it is in place when a message box opens.
    ModalAnswer answer;
    QVERIFY(f.trigger(u"mnuDefault"_s));
    // Runs work that the command may have left queued, so that a late write or form call would
    // show up in the checks below.
    QCoreApplication::processEvents();

    // Comparing the whole list also rules out a write of default values before or after the
    // delete.
    QCOMPARE(f.file.operations, QStringList{u"removeAll"_s});
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // argument at the comma in the template's type list.
    QCOMPARE(f.stored(), (QMap<QString, QString>{}));
    // Only a delete that failed is told, with its reason.
    QCOMPARE(answer.seen, !deletable);
    if (!deletable) {
        const QString told = u"設定を初期化できませんでした。\n"_s;
        // The fixed sentence must come first, and the path of the settings must follow somewhere,
        // so the user can find what stood in the way.
        QVERIFY2(answer.text.startsWith(told) && answer.text.contains(f.file.path()), qPrintable(answer.text));
        QCOMPARE(answer.title, u"ピコラ"_s);
        QCOMPARE(answer.icon, QMessageBox::Warning);
        QVERIFY(QFileInfo::exists(f.file.path() + u"/kept"_s));
    }
    QCOMPARE(f.form.calls, QStringList{});
    QVERIFY(f.menus.Temae()->isChecked());
    QCOMPARE(f.module.AlarmTime, u"07:00:00"_s);
    QCOMPARE(f.module.AlarmSwitch, qint16(1));
    QCOMPARE(f.module.PicturePath, u"/pictures/cat.jpg"_s);
}

void TestMenuCommands::exitRemovesTheTrayIconThenEndsTheLoop()
{
    MenuFixture f;
    CloseCounter counter;
    // The counter is declared after the fixture and so is destroyed first; Qt drops an event
    // filter when its object goes.
    f.form.window.installEventFilter(&counter);
    f.form.window.show();
    // The window must really be on screen, or the checks for no close event and for continued
    // visibility would prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&f.form.window));

    // Chosen in the open popup menu, whose own event loop ends with the program's.
    ModalAnswer answer([](QWidget *popup) {
        // If the popup is not a menu, or has no such item, nothing is clicked, and the timer below
        // ends the loop with a failure.
        auto *menu = qobject_cast<QMenu *>(popup);
        QAction *exit = menu ? menu->findChild<QAction *>(u"mnuExitItem"_s) : nullptr;
        if (exit)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(exit).center());
    });
    // The zero timer opens the menu only once exec() is running, so the exit command has a running
    // main loop to end.
    QTimer::singleShot(0, &f.menus, [&f] { f.menus.popup(QPoint(100, 100)); });
    // Ends a hanging test after five seconds with code 1, which the comparison with 0 below
    // reports. With f.menus as its context, the timer goes with the fixture and cannot end a later
    // loop.
    QTimer::singleShot(5000, &f.menus, [] { QCoreApplication::exit(1); });
    // Ending with quit() instead would send close events first.
    QCOMPARE(QCoreApplication::exec(), 0);

    QCOMPARE(f.form.calls, QStringList{u"Command2_Click"_s});
    QCOMPARE(counter.closes, 0);
    QVERIFY(f.form.window.isVisible());
    // Leaving the program must not touch the stored settings.
    QCOMPARE(f.file.operations, QStringList{});
}

void TestMenuCommands::dialogOpensOnceAndComesForward_data()
{
    // The loaded values repeat what the test puts in f.module, so the two must be changed
    // together.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("field"); // a box that the dialog's load step fills
    QTest::addColumn<QString>("loaded");
    QTest::newRow("alarm") << u"mnuAlm"_s << u"Text2"_s << u"07:30:00"_s;
    QTest::newRow("picture") << u"mnuPic"_s << u"Text1"_s << u"/pictures/cat.jpg"_s;
}

void TestMenuCommands::dialogOpensOnceAndComesForward()
{
    QFETCH(QString, item);
    QFETCH(QString, field);
    QFETCH(QString, loaded);
    MenuFixture f;
    f.module.AlarmTime = u"07:30:00"_s;
    f.module.PicturePath = u"/pictures/cat.jpg"_s;

    QVERIFY(f.trigger(item));
    QWidget *dialog = dialogOf(f.menus, item);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // With no parent, the dialog is a window of its own and no other widget deletes it. That the
    // menu does so is checked in dialogsStillOpenGoWithTheMenu.
    QVERIFY(!dialog->parentWidget());
    auto *box = dialog->findChild<QLineEdit *>(field);
    QVERIFY(box);
    QCOMPARE(box->text(), loaded);

    // Asked again while open: the same dialog, and its load step does not run again.
    box->setText(u"edited"_s);
    QVERIFY(f.trigger(item));
    QCOMPARE(dialogOf(f.menus, item), dialog);
    QCOMPARE(box->text(), u"edited"_s);

    // Closed, the next opening starts afresh.
    QPointer<QWidget> closed = dialog;
    dialog->close();
    // Deletion comes later than the close, through the event loop, so the test waits for the
    // QPointer to become null.
    QTRY_VERIFY(closed.isNull());
    // The menu must have forgotten the deleted dialog, or the next trigger would work on a
    // dangling pointer.
    QVERIFY(!dialogOf(f.menus, item));
    QVERIFY(f.trigger(item));
    QVERIFY(dialogOf(f.menus, item));
    // Seeing the module's value and not "edited" shows that the load step ran again for the new
    // dialog.
    QCOMPARE(dialogOf(f.menus, item)->findChild<QLineEdit *>(field)->text(), loaded);
}

void TestMenuCommands::dialogClosedButNotYetDeletedIsReplaced_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("alarm") << u"mnuAlm"_s;
    QTest::newRow("picture") << u"mnuPic"_s;
}

void TestMenuCommands::dialogClosedButNotYetDeletedIsReplaced()
{
    QFETCH(QString, item);
    MenuFixture f;
    QVERIFY(f.trigger(item));
    QPointer<QWidget> closed = dialogOf(f.menus, item);
    // The popup menu's own event loop does not run the deferred delete of a
    // dialog closed before it opened.
    closed->close();
    // Confirms the state that this test is about: closed, but still in memory because no event
    // loop has run since.
    QVERIFY(!closed.isNull());

    QVERIFY(f.trigger(item));
    // Checked without waiting: the old dialog has to be gone by the time the trigger returns.
    QVERIFY(closed.isNull());
    QVERIFY(dialogOf(f.menus, item));
    QVERIFY(dialogOf(f.menus, item)->isVisible());
}

void TestMenuCommands::dialogsStillOpenGoWithTheMenu()
{
    // Held by pointer so that the fixture can be destroyed in the middle of the test, while the
    // QPointers outlive it.
    auto f = std::make_unique<MenuFixture>();
    QVERIFY(f->trigger(u"mnuAlm"_s));
    QVERIFY(f->trigger(u"mnuPic"_s));
    const QPointer<QWidget> alarm = f->menus.almFrm();
    const QPointer<QWidget> picture = f->menus.picFrm();
    QVERIFY(alarm && picture);
    f.reset();
    QVERIFY(alarm.isNull());
    QVERIFY(picture.isNull());
}

void TestMenuCommands::dateTimeStartsTheFirstToolOnPath_data()
{
    QTest::addColumn<QString>("desktop"); // XDG_CURRENT_DESKTOP
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("expected"); // the tool's name, then its arguments
    // The order matters, since the rows cut tools off the front: all.mid(2) leaves kcmshell5,
    // lxqt-admin-time and time-admin, of which kcmshell5 is expected.
    const QStringList all{u"gnome-control-center"_s, u"systemsettings"_s, u"kcmshell5"_s, u"lxqt-admin-time"_s,
                          u"time-admin"_s};
    const QStringList gnome{u"gnome-control-center"_s, u"datetime"_s};
    QTest::newRow("unknown desktop, GNOME's first") << QString() << all << gnome;
    QTest::newRow("unknown desktop, Plasma 6") << QString() << all.mid(1) << QStringList{u"systemsettings"_s,
                                                                                         u"kcm_clock"_s};
    QTest::newRow("unknown desktop, Plasma 5") << QString() << all.mid(2) << QStringList{u"kcmshell5"_s,
                                                                                         u"kcm_clock"_s};
    QTest::newRow("GNOME") << u"GNOME"_s << all << gnome;
    // XDG_CURRENT_DESKTOP may list several names separated by colons, and a match on any one of
    // them must count.
    QTest::newRow("GNOME among others") << u"ubuntu:GNOME"_s << all << gnome;
    QTest::newRow("KDE") << u"KDE"_s << all << QStringList{u"systemsettings"_s, u"kcm_clock"_s};
    // The desktop's own tool wins even though gnome-control-center, the first choice on an unknown
    // desktop, is installed too.
    QTest::newRow("KDE with Plasma 5 only") << u"KDE"_s << QStringList{u"gnome-control-center"_s, u"kcmshell5"_s}
                                            << QStringList{u"kcmshell5"_s, u"kcm_clock"_s};
    QTest::newRow("LXQt, no arguments") << u"LXQt"_s << all << QStringList{u"lxqt-admin-time"_s};
    QTest::newRow("XFCE in lower case") << u"xfce"_s << all << QStringList{u"time-admin"_s};
    QTest::newRow("MATE") << u"MATE"_s << all << QStringList{u"time-admin"_s};
    // When the desktop's own tool is not installed, one that belongs to another desktop is started
    // instead of giving a message.
    QTest::newRow("XFCE without its tool: another one") << u"XFCE"_s << QStringList{u"systemsettings"_s}
                                                         << QStringList{u"systemsettings"_s, u"kcm_clock"_s};
}

void TestMenuCommands::dateTimeStartsTheFirstToolOnPath()
{
    QFETCH(QString, desktop);
    QFETCH(QStringList, installed);
    QFETCH(QStringList, expected);
    MenuFixture f;
    const QDir bin(f.dir.filePath(u"bin"_s));
    QVERIFY(bin.mkpath(u"."_s));
    for (const QString &name : installed)
        QVERIFY(writeFakeTool(bin, name));
    // PATH holds nothing but the fake folder, so a real settings tool on the machine can neither
    // be found nor opened by the test.
    qputenv("PATH", QFile::encodeName(bin.path()));
    qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());

    ModalAnswer answer;
    QVERIFY(f.trigger(u"mnuDayTime"_s));

    const QString record = bin.filePath(expected.first() + u".ran"_s);
    // The tool runs as a separate process, so its record is polled for. For Plasma 6 the text
    // awaited is "systemsettings\nkcm_clock\n".
    QTRY_COMPARE(readText(record), expected.join(u'\n') + u'\n');
    for (const QString &name : installed) {
        if (name != expected.first())
            QVERIFY2(!QFile::exists(bin.filePath(name + u".ran"_s)), qPrintable(name));
    }
    QVERIFY(!answer.seen);
    QCOMPARE(f.form.calls, QStringList{});
}

void TestMenuCommands::dateTimeTellsWhenNoToolStarts_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<bool>("broken"); // a gnome-control-center that cannot start, and a good time-admin
    QTest::addColumn<QStringList>("mentions");
    QTest::addColumn<QStringList>("notMentioned");
    const QStringList all{u"gnome-control-center"_s, u"systemsettings"_s, u"kcmshell5"_s, u"lxqt-admin-time"_s,
                          u"time-admin"_s, u"timedatectl"_s};
    // On an unknown desktop the message has to offer every tool in the list, while the desktop
    // rows below also check that tools of other desktops are left out.
    QTest::newRow("none on PATH, unknown desktop") << QString() << false << all << QStringList();
    QTest::newRow("none on PATH, LXQt") << u"LXQt"_s << false
                                        << QStringList{u"lxqt-admin-time"_s, u"timedatectl"_s}
                                        << QStringList{u"gnome-control-center"_s, u"time-admin"_s};
    QTest::newRow("none on PATH, KDE") << u"KDE"_s << false
                                       << QStringList{u"systemsettings"_s, u"kcmshell5"_s, u"timedatectl"_s}
                                       << QStringList{u"gnome-control-center"_s, u"lxqt-admin-time"_s};
    // A tool that is found but fails to start ends the search: the message names it, and the
    // working time-admin is neither started nor mentioned.
    QTest::newRow("the first found cannot start") << u"GNOME"_s << true << QStringList{u"gnome-control-center"_s}
                                                  << QStringList{u"time-admin"_s};
}

void TestMenuCommands::dateTimeTellsWhenNoToolStarts()
{
    QFETCH(QString, desktop);
    QFETCH(bool, broken);
    QFETCH(QStringList, mentions);
    QFETCH(QStringList, notMentioned);
    MenuFixture f;
    const QDir bin(f.dir.filePath(u"bin"_s));
    QVERIFY(bin.mkpath(u"."_s));
    const QString first = bin.filePath(u"gnome-control-center"_s);
    if (broken) {
        // The file is executable, but its interpreter does not exist, so starting it fails
        // outright. A script that ran and then exited with an error would be a different case,
        // tested further down.
        QVERIFY(writeFile(first, "#!/nonexistent/interpreter\n", true));
        QVERIFY(writeFakeTool(bin, u"time-admin"_s));
    }
    qputenv("PATH", QFile::encodeName(bin.path()));
    qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());

    ModalAnswer answer;
    QVERIFY(f.trigger(u"mnuDayTime"_s));
    // Not polled, unlike the case of a tool that ends early: this message must already have been
    // shown when the trigger returns.
    QVERIFY(answer.seen);
    QCOMPARE(answer.icon, QMessageBox::Warning);
    // Names the tool that failed, or the tools that fit the desktop.
    for (const QString &name : mentions)
        QVERIFY2(answer.text.contains(name), qPrintable(answer.text));
    for (const QString &name : notMentioned)
        QVERIFY2(!answer.text.contains(name), qPrintable(answer.text));
    if (broken)
        QVERIFY2(answer.text.contains(first), qPrintable(answer.text));
    // A tool started by then has ended, and written its record.
    QVERIFY(Barrier::processesEnded(bin.filePath(u"time-admin"_s)));
    QVERIFY(!QFile::exists(bin.filePath(u"time-admin.ran"_s)));
    QCOMPARE(f.form.calls, QStringList{});
}

void TestMenuCommands::dateTimeTellsWhenTheToolEndsAtOnce_data()
{
    QTest::addColumn<QString>("body"); // of the tool's script; record is the file it may write
    QTest::addColumn<QString>("how");  // the end that the message names, empty for none
    QTest::newRow("exits 1 at once") << u"exit 1"_s << u"終了ステータス 1"_s;
    // $$ is the process number of the shell itself, so the script dies by a signal and has no exit
    // status to report.
    QTest::newRow("kills itself with SIGSEGV") << u"kill -SEGV $$"_s << u"シグナル SIGSEGV"_s;
    // As a tool that hands its window to a running instance does.
    QTest::newRow("exits 0 at once") << u"exit 0"_s << QString();
    // Fails only after three seconds, which must no longer bring up a message. The sleep needs its
    // full path because PATH holds only the fake folder, and the record proves that the script got
    // past it.
    QTest::newRow("runs on, fails later") << u"/bin/sleep 3; : > \"$record\"; exit 1"_s << QString();
}

void TestMenuCommands::dateTimeTellsWhenTheToolEndsAtOnce()
{
    QFETCH(QString, body);
    QFETCH(QString, how);
    MenuFixture f;
    const QDir bin(f.dir.filePath(u"bin"_s));
    QVERIFY(bin.mkpath(u"."_s));
    const QString tool = bin.filePath(u"lxqt-admin-time"_s);
    const QString record = tool + u".ran"_s;
    // Passing both values in one arg() call keeps a % in the path from being taken for a
    // placeholder. "ulimit -c 0" stops the SIGSEGV row from leaving a core dump.
    QVERIFY(writeFile(tool, u"#!/bin/sh\nulimit -c 0\nrecord='%1'\n%2\n"_s.arg(record, body).toUtf8(), true));
    qputenv("PATH", QFile::encodeName(bin.path()));
    qputenv("XDG_CURRENT_DESKTOP", "LXQt");

    ModalAnswer answer;
    QVERIFY(f.trigger(u"mnuDayTime"_s));
    if (how.isEmpty()) {
        // Waiting for the tool to end first gives a wrongly shown message the chance to appear
        // before its absence is checked.
        QVERIFY(Barrier::processesEnded(tool));
        QVERIFY2(!answer.seen, qPrintable(answer.text));
        // Only the script that runs on mentions the record, so the file must exist for that row
        // and be absent for "exit 0".
        QCOMPARE(QFile::exists(record), body.contains(u"record"_s));
    } else {
        // The tool's end is noticed some time after it was started, so the message may come after
        // the trigger has returned.
        QTRY_VERIFY(answer.seen);
        QCOMPARE(answer.icon, QMessageBox::Warning);
        QVERIFY2(answer.text.contains(tool) && answer.text.contains(how), qPrintable(answer.text));
        QVERIFY(Barrier::processesEnded(tool));
    }
    QCOMPARE(f.form.calls, QStringList{});
}

void TestMenuCommands::helpOpensOnTheTopicsAndCloses()
{
    // Given the program's folder, the fixture finds the real help file. The test for unreadable
    // files leaves the argument out and uses f.dir instead.
    MenuFixture f(programDir());
    QVERIFY2(QFile::exists(QDir(programDir()).filePath(u"NUVARI.HLP"_s)), "the build copies NUVARI.HLP beside the test");

    ModalAnswer answer;
    QVERIFY(f.trigger(u"mnuHlp"_s));
    QPointer<HelpViewer> viewer = f.menus.helpViewer();
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    QVERIFY(!answer.seen);
    QTextBrowser *browser = viewer->findChild<QTextBrowser *>();
    QVERIFY(browser);
    QVERIFY(browser->toPlainText().startsWith(u"ピコラ"_s));

    // Read further down, then asked again: the same window, back at its topics.
    browser->scrollToAnchor(u"files"_s);
    // Makes sure that the view really moved; a document that fits in the window would let the
    // check for the top below pass without meaning.
    QVERIFY(browser->verticalScrollBar()->value() > 0);
    QVERIFY(f.trigger(u"mnuHlp"_s));
    QCOMPARE(f.menus.helpViewer(), viewer);
    QCOMPARE(browser->verticalScrollBar()->value(), 0);

    QCOMPARE(viewer->windowTitle(), u"ピコラ ヘルプ"_s);

    // Closed, it is deleted; the next opening builds it anew at its topics.
    viewer->quit();
    QTRY_VERIFY(!viewer);
    QVERIFY(f.trigger(u"mnuHlp"_s));
    QVERIFY(f.menus.helpViewer());
    QVERIFY(f.menus.helpViewer()->isVisible());
    // The earlier browser was deleted with its viewer, so the pointer has to be looked up again
    // before use.
    browser = f.menus.helpViewer()->findChild<QTextBrowser *>();
    QVERIFY(browser->toPlainText().startsWith(u"ピコラ"_s));
    QCOMPARE(browser->verticalScrollBar()->value(), 0);
    f.menus.helpViewer()->quit();
    QTRY_VERIFY(!f.menus.helpViewer());
    QCOMPARE(f.form.calls, QStringList{});

    // Shown again, Esc closes it, from wherever the keyboard is in it.
    QVERIFY(f.trigger(u"mnuHlp"_s));
    QPointer<HelpViewer> shown = f.menus.helpViewer();
    QVERIFY(shown && shown->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    browser = shown->findChild<QTextBrowser *>();
    browser->setFocus();
    // The key goes to the browser inside the viewer, not to the viewer itself, which shows that
    // Esc works while a child has the focus.
    QTest::keyClick(browser, Qt::Key_Escape);
    // The viewer may be hidden or already deleted. The null test comes first, so a deleted viewer
    // is not asked whether it is visible.
    QTRY_VERIFY(!shown || !shown->isVisible());
}

void TestMenuCommands::helpTellsWhenTheFileCannotBeRead_data()
{
    QTest::addColumn<QByteArray>("content"); // none when empty: no file
    QTest::newRow("no help file") << QByteArray();
    // In UTF-8, 0x83 can only continue a character and never begin one, so decoding fails at the
    // first byte of the body.
    QTest::newRow("not UTF-8") << QByteArray("<html><body>\x83\x73\x83\x52\x83\x89</body></html>");
}

void TestMenuCommands::helpTellsWhenTheFileCannotBeRead()
{
    QFETCH(QByteArray, content);
    MenuFixture f;
    const QString path = f.dir.filePath(u"NUVARI.HLP"_s);
    if (!content.isEmpty())
        QVERIFY(writeFile(path, content));

    ModalAnswer answer;
    QVERIFY(f.trigger(u"mnuHlp"_s));
    QVERIFY(answer.seen);
    QVERIFY2(answer.text.contains(path), qPrintable(answer.text));
    QCOMPARE(answer.icon, QMessageBox::Warning);
    // A viewer object may be left over from the failed attempt, but an empty help window must not
    // be on screen.
    QVERIFY(!f.menus.helpViewer() || !f.menus.helpViewer()->isVisible());
}

void TestMenuCommands::helpDocumentCoversTheClock()
{
    QFile file(QDir(programDir()).filePath(u"NUVARI.HLP"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringDecoder utf8(QStringDecoder::Utf8);
    // decode() does its work only when the result is turned into a QString. With auto in place of
    // QString, hasError() below would be asked before anything was decoded.
    const QString html = utf8.decode(file.readAll());
    QVERIFY(!utf8.hasError());
    QVERIFY(html.contains(u"<meta charset=\"utf-8\">"_s));

    // Every link inside the document leads to an anchor of it.
    QSet<QString> anchors;
    // The \b keeps out longer attribute names that merely end in "id", such as valid="...".
    for (const auto &match : QRegularExpression(u"\\bid=\"([^\"]+)\""_s).globalMatch(html))
        anchors.insert(match.captured(1));
    QVERIFY(anchors.contains(u"topics"_s));
    int links = 0;
    for (const auto &match : QRegularExpression(u"href=\"#([^\"]+)\""_s).globalMatch(html)) {
        QVERIFY2(anchors.contains(match.captured(1)), qPrintable(match.captured(1)));
        ++links;
    }
    // Without this, a document with no inner links, or a pattern that stopped matching, would pass
    // the loop above unchecked.
    QVERIFY(links > 0);

    // Every menu command is explained, and so is where the settings are kept.
    const MenuFixture f;
    // Covers submenus as well. A caption added or reworded in the menu needs the same text in the
    // help file, or this fails.
    for (const QString &caption : captions(*f.menus.popupMenu()))
        QVERIFY2(html.contains(caption), qPrintable(caption));
    QVERIFY(html.contains(u"~/.config/Pikora/Pikora.ini"_s));
    // And how to use it by keyboard, start it at login, and what each desktop allows.
    for (const QString &topic : {u"Shift+F10"_s, u"pikora --autostart on"_s, u"pikora --autostart off"_s,
                                 u"autostart/pikora.desktop"_s, u"StatusNotifierItem"_s, u"XWayland"_s,
                                 u"timedatectl"_s})
        QVERIFY2(html.contains(topic), qPrintable(topic));
    // Either string anywhere in the file fails the test, markup included, since the raw HTML is
    // searched.
    QVERIFY(!html.contains(u"テスト"_s) && !html.contains(u"１"_s));
}

PIKORA_TEST_MAIN(TestMenuCommands)
#include "tst_menu_commands.moc"
