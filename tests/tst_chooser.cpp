// The drive, folder and file lists that both settings dialogs share.
#include "support/Barrier.h"
#include "support/FakeVolumes.h"
#include "support/ModalAnswer.h"
#include "support/TestEnvironment.h"

#include "dialogs/ChooserPanel.h"
#include "platform/files/FileName.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Drives a ChooserPanel over real temporary folders and checks its drive, folder and file lists.
// The Chooser fixture creates the entries, builds the panel on a shown window and waits for the
// first filesListed. Tests then steer the panel by setDir1Path, Drive1, keys or the mouse, and
// usually wait for another filesListed before they read the lists. The drives come from
// FakeVolumes, whose notReady and slow sets and gate let a test refuse or hold a drive. Tests that
// must show that nothing late arrives take the thread count before the panel exists and wait until
// it is back at that number.
const QString kWav = u"*.wav"_s;
const QString kPictures = u"*.bmp;*.jpg;*.gif"_s;

// Names ending in "/" are folders, "name -> target" symbolic links, the
// others empty files.
bool makeEntries(const QString &folder, const QStringList &names)
{
    // The part before the arrow is the path, or the whole name when there is no arrow: "link.wav
    // -> real.wav" makes link.wav in the folder, pointing to real.wav. The first failure ends the
    // loop and leaves what was made so far.
    for (const QString &name : names) {
        const QString path = QDir(folder).filePath(name.section(u" -> "_s, 0, 0));
        if (name.contains(u" -> "_s)) {
            // The target is stored as written. A relative one is resolved from the folder of the
            // link, and it need not exist, which is how the dangling link is made.
            if (!QFile::link(name.section(u" -> "_s, 1), path))
                return false;
        } else if (name.endsWith(u'/')) {
            // mkpath also succeeds on a folder that is already there, so the "usb/" that the
            // fixture appends may follow an entry such as "usb/x.wav".
            if (!QDir().mkpath(path))
                return false;
        } else if (!QDir().mkpath(QFileInfo(path).path()) || !QFile(path).open(QIODevice::WriteOnly)) {
            return false;
        }
    }
    return true;
}

// Keeps the order of the list; callers that compare only the contents pass both sides through
// sorted().
QStringList texts(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// Works on its own copy. Duplicates stay, so a name listed twice still fails a comparison.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// The items of the folder list, from the top, with their indentation depth.
QStringList folderLines(const QListWidget *list)
{
    // One space for each level: "sub" at depth 2 becomes two spaces and "sub", while depth 0 has
    // none. Hierarchy and order can so be compared as plain strings.
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem *item = list->item(i);
        lines << QString(item->data(ChooserPanel::kDepthRole).toInt(), u' ') + item->text();
    }
    return lines;
}

// Looks up by the stored path, since the same text can stand at different depths. The null for a
// missing item lets QTRY_VERIFY poll until the item appears.
QListWidgetItem *folderItem(const QListWidget *list, const QString &path)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(ChooserPanel::kPathRole).toString() == path)
            return list->item(i);
    }
    return nullptr;
}

// A panel on a shown window whose program folder is a fresh temporary folder,
// with a second drive "usb" inside it.
struct Chooser {
    // The order of the members matters: program, usb and volumes are initialised from those above
    // them, and prepared comes before panel so that the entries exist when the panel is built. On
    // destruction host goes before volumes and dir.
    QTemporaryDir dir;
    QString program = dir.path();
    QString usb = dir.filePath(u"usb"_s);
    // Tests choose drives by this order: index 0 is "/", which holds the program folder, and index
    // 1 is usb. Changes made to volumes after the panel is built still take effect.
    FakeVolumes volumes{{u"/"_s, usb}};
    QWidget host;
    // Keeps the result of makeEntries, which runs in the initialiser list, until the constructor
    // body can verify it.
    const bool prepared;
    ChooserPanel *panel;

    explicit Chooser(const QStringList &entries = {}, const QString &pattern = kWav)
        : prepared(makeEntries(program, entries + QStringList{u"usb/"_s})),
          panel(new ChooserPanel(&host, volumes, pattern, Twips(1530), program))
    {
        // Connected before any events are handled, because the first listing may arrive while the
        // window is being exposed. wait() counts only new signals, hence the isEmpty() check ahead
        // of it.
        QSignalSpy listed(panel, &ChooserPanel::filesListed);
        QVERIFY(prepared);
        host.resize(400, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(!listed.isEmpty() || listed.wait());
    }

    // Returns true when a listing arrives after the call and false on timeout. The spy is
    // connected before the folder is set, so no signal is lost; the listing itself has to come
    // through the event loop.
    [[nodiscard]] bool open(const QString &path) const
    {
        QSignalSpy listed(panel, &ChooserPanel::filesListed);
        panel->setDir1Path(path);
        return listed.wait();
    }

    void clickFile(const QString &name) const
    {
        const QList<QListWidgetItem *> found = panel->File1->findItems(name, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        QListWidget *list = panel->File1;
        // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to
        // the list widget.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    }
};

} // namespace

// A slot ending in _data fills the rows for the slot of the same name, which runs once per row.
// Slots that need a panel build their own Chooser, so no folder or selection passes from one test
// to the next.
class TestChooser : public QObject {
    Q_OBJECT

private slots:
    void filesMatchingPattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("listed");
        // Letter case is ignored and the pattern must fit the whole name, so e.wav.txt is out.
        // Hidden files and folders are left out even where the name fits.
        QTest::newRow("alarm sounds")
                << kWav
                << QStringList{u"a.wav"_s, u"B.WAV"_s, u"c.Wav"_s, u"d.mp3"_s, u"e.wav.txt"_s, u".hidden.wav"_s,
                               u"folder.wav/"_s}
                << QStringList{u"a.wav"_s, u"B.WAV"_s, u"c.Wav"_s};
        // A name is listed when one of the patterns between the semicolons fits. "*.jpg" does not
        // cover v.jpeg, and spaces or non-ASCII letters make no difference.
        QTest::newRow("pictures")
                << kPictures
                << QStringList{u"x.BMP"_s, u"y.jpg"_s, u"z.Gif"_s, u"w.png"_s, u"v.jpeg"_s, u"u.jpg.bak"_s,
                               u"ü 写真.JPG"_s}
                << QStringList{u"x.BMP"_s, u"y.jpg"_s, u"z.Gif"_s, u"ü 写真.JPG"_s};
        // "?" stands for one character, even one that takes two UTF-16 units such as 𝄞, so ab.wav
        // fails. In a-b-b-c the stars take "-" and "-b-"; abcd fails on its last letter. ω also
        // fits Ω, but only at the start of the name.
        QTest::newRow("wildcards")
                << u"?.wav;a*b*c;ω*"_s
                << QStringList{u"𝄞.wav"_s, u"ab.wav"_s, u"a-b-b-c"_s, u"abcd"_s, u"ΩMEGA"_s, u"xω"_s}
                << QStringList{u"𝄞.wav"_s, u"a-b-b-c"_s, u"ΩMEGA"_s};
        // A link counts as what it points to: the one to a regular file is listed, those to
        // nothing, to a folder or to a device are not.
        QTest::newRow("links")
                << kWav
                << QStringList{u"real.wav"_s, u"link.wav -> real.wav"_s, u"dangling.wav -> missing.wav"_s,
                               u"folder.wav/"_s, u"folder link.wav -> folder.wav"_s, u"zero.wav -> /dev/zero"_s}
                << QStringList{u"link.wav"_s, u"real.wav"_s};
    }
    void filesMatchingPattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, listed);
        Chooser c(entries, pattern);
        QCOMPARE(sorted(texts(c.panel->File1)), sorted(listed));
    }

    void startsInProgramFolder()
    {
        const QString working = QDir::currentPath();
        Chooser c({u"a.wav"_s, u"sub/b.wav"_s});
        QCOMPARE(c.panel->Dir1Path(), c.program);
        QCOMPARE(c.panel->Drive1->currentText(), u"/"_s);
        QCOMPARE(texts(c.panel->File1), QStringList{u"a.wav"_s});

        QVERIFY(c.open(c.program + u"/sub"_s));
        // The working folder is left alone.
        QCOMPARE(QDir::currentPath(), working);
        // The next opening of a dialog makes a new panel.
        c.panel = new ChooserPanel(&c.host, c.volumes, kWav, Twips(1530), c.program);
        // Connected after the constructor, so the first listing of the new panel must be delivered
        // by the event loop and not during construction.
        QSignalSpy listed(c.panel, &ChooserPanel::filesListed);
        QVERIFY(listed.wait());
        QCOMPARE(c.panel->Dir1Path(), c.program);
    }

    void folderListShowsAncestorsAndSubfolders()
    {
        Chooser c({u"sub/inner/"_s, u"sub/Other/"_s, u"sub/b.wav"_s});
        const QListWidget *dir1 = c.panel->Dir1;
        // The fixture has waited for the files only, so the subfolders may still be on their way.
        QTRY_VERIFY(folderItem(dir1, c.program + u"/sub"_s));

        // For a program folder /tmp/x the lines are "/", "tmp" after one space and "x" after two;
        // below is then three spaces, the depth of the subfolders.
        QStringList expected{u"/"_s};
        const QStringList parts = c.program.split(u'/', Qt::SkipEmptyParts);
        for (int i = 0; i < parts.size(); ++i)
            expected << QString(i + 1, u' ') + parts.at(i);
        const QString below(parts.size() + 1, u' ');
        QCOMPARE(folderLines(dir1), (expected + QStringList{below + u"sub"_s, below + u"usb"_s}));
        QCOMPARE(dir1->currentItem()->data(ChooserPanel::kPathRole).toString(), c.program);

        // Enter on a subfolder opens it; its files and subfolders follow.
        QSignalSpy listed(c.panel, &ChooserPanel::filesListed);
        c.panel->Dir1->setCurrentItem(folderItem(dir1, c.program + u"/sub"_s));
        QTest::keyClick(c.panel->Dir1, Qt::Key_Return);
        QVERIFY(listed.wait());
        QCOMPARE(c.panel->Dir1Path(), c.program + u"/sub"_s);
        QCOMPARE(texts(c.panel->File1), QStringList{u"b.wav"_s});
        QTRY_VERIFY(folderItem(dir1, c.program + u"/sub/inner"_s));
        // mid() skips the unchanged ancestors. The siblings usb and gone from view, the opened
        // folder is followed by its own subfolders one level deeper, with "inner" before "Other"
        // as letter case does not count in the order.
        QCOMPARE(folderLines(dir1).mid(expected.size()),
                 (QStringList{below + u"sub"_s, below + u" inner"_s, below + u" Other"_s}));

        // An ancestor opens the same way, by a double click too.
        QWidget *viewport = c.panel->Dir1->viewport();
        const QPoint up = c.panel->Dir1->visualItemRect(folderItem(dir1, c.program)).center();
        // A user's double click begins with a single one, so both are sent to the same point,
        // measured before the first.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, up);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, up);
        QTRY_COMPARE(c.panel->Dir1Path(), c.program);
    }

    void selectedFilePath()
    {
        Chooser c({u"top.wav"_s, u"Sub Folder/Nested.WAV"_s, u"usb/Root.wav"_s});
        QSignalSpy clicked(c.panel, &ChooserPanel::fileClicked);
        c.clickFile(u"top.wav"_s);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(c.panel->SelectedFilePath(), c.program + u"/top.wav"_s);

        QVERIFY(c.open(c.program + u"/Sub Folder"_s));
        // Changing the folder drops the selection, and without one the path is empty.
        QCOMPARE(c.panel->SelectedFilePath(), QString());
        c.clickFile(u"Nested.WAV"_s);
        QCOMPARE(c.panel->SelectedFilePath(), c.program + u"/Sub Folder/Nested.WAV"_s);

        // The root of a drive.
        QSignalSpy listed(c.panel, &ChooserPanel::filesListed);
        c.panel->Drive1->setCurrentIndex(1);
        QVERIFY(listed.wait());
        QCOMPARE(c.panel->Dir1Path(), c.usb);
        c.clickFile(u"Root.wav"_s);
        QCOMPARE(c.panel->SelectedFilePath(), c.usb + u"/Root.wav"_s);
        // One signal for each of the three clicks; the changes of folder and drive between them
        // added none.
        QCOMPARE(clicked.size(), 3);
    }

    // Names from old archives and disks: listed with U+FFFD for each byte
    // that UTF-8 cannot read, chosen as the very file, and opened as folders.
    void namesThatAreNotUtf8_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        // 0x83 cannot begin a UTF-8 character and becomes U+FFFD, while 0x65, 0x58 and 0x67 are
        // plain ASCII e, X and g.
        QTest::newRow("Shift_JIS") << QByteArray("\x83\x65\x83\x58\x83\x67") << u"\uFFFDe\uFFFDX\uFFFDg"_s;
        // C6 A5 happens to be UTF-8 for U+01A5.
        QTest::newRow("EUC-JP") << QByteArray("\xa5\xc6\xa5\xb9\xa5\xc8") << u"\uFFFD\u01A5\uFFFD\uFFFD\uFFFD"_s;
    }
    void namesThatAreNotUtf8()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        Chooser c({u"other.wav"_s});
        // The paths are put together as bytes, since these names would not survive a detour
        // through ordinary QString text.
        const QByteArray program = QFile::encodeName(c.program);
        const QByteArray file = program + '/' + name + ".wav";
        const QByteArray folder = program + '/' + name;
        // Lies inside folder, so the guard unlinks it first: rmdir takes only empty folders. The
        // guard is declared after c and so runs before the temporary folder is removed.
        const QByteArray nested = folder + "/x.wav";
        // QTemporaryDir removes only what Qt can name.
        const auto removed = qScopeGuard([&] {
            ::unlink(nested.constData());
            ::rmdir(folder.constData());
            ::unlink(file.constData());
        });
        // A failed open gives -1, and close(-1) fails too, so the one comparison covers both
        // calls.
        QCOMPARE(::close(::open(file.constData(), O_WRONLY | O_CREAT, 0600)), 0);
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        QCOMPARE(::close(::open(nested.constData(), O_WRONLY | O_CREAT, 0600)), 0);

        // The panel was built before these entries existed; opening its current folder again has
        // to read it anew.
        QVERIFY(c.open(c.program));
        QCOMPARE(sorted(texts(c.panel->File1)), sorted({u"other.wav"_s, shown + u".wav"_s}));
        c.clickFile(shown + u".wav"_s);
        // The shown text has lost the original bytes, so only the encoded path can prove which
        // file was chosen.
        QCOMPARE(FileName::encode(c.panel->SelectedFilePath()), file);

        // The subfolders come in a listing of their own.
        QTRY_VERIFY(folderItem(c.panel->Dir1, FileName::decode(folder)));
        QCOMPARE(folderItem(c.panel->Dir1, FileName::decode(folder))->text(), shown);
        QVERIFY(c.open(FileName::decode(folder)));
        QCOMPARE(texts(c.panel->File1), QStringList{u"x.wav"_s});
        c.clickFile(u"x.wav"_s);
        QCOMPARE(FileName::encode(c.panel->SelectedFilePath()), nested);
    }

    void joinPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        // The root already ends in a slash, so none is added: "/Alarm.wav" and not "//Alarm.wav".
        QTest::newRow("root") << u"/"_s << u"Alarm.wav"_s << u"/Alarm.wav"_s;
        QTest::newRow("folder") << u"/home/u"_s << u"Alarm.wav"_s << u"/home/u/Alarm.wav"_s;
        QTest::newRow("letter case kept") << u"/Media/USB"_s << u"a B.Wav"_s << u"/Media/USB/a B.Wav"_s;
    }
    void joinPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(ChooserPanel::joinPath(folder, name), path);
    }

    void onlyUserSelectionIsAFileClick()
    {
        Chooser c({u"a.wav"_s, u"b.wav"_s, u"sub/c.wav"_s});
        QSignalSpy clicked(c.panel, &ChooserPanel::fileClicked);
        c.panel->File1->setFocus();
        QTest::keyClick(c.panel->File1, Qt::Key_Down);
        QCOMPARE(clicked.size(), 1);
        QVERIFY(c.open(c.program + u"/sub"_s));
        QVERIFY(c.open(c.program));
        // Both openings refilled the list under an existing selection, and neither may count as a
        // click.
        QCOMPARE(clicked.size(), 1);
    }

    void driveNotReady()
    {
        // Taken before the panel exists, so that none of its threads are part of the number to
        // return to.
        const int threads = Barrier::threadCount();
        Chooser c({u"a.wav"_s, u"usb/x.wav"_s});
        c.volumes.notReady.insert(c.usb);
        // Must exist before the drive is chosen, to be there when the message box opens.
        ModalAnswer box;
        c.panel->Drive1->setCurrentIndex(1);
        QTRY_VERIFY(box.seen);
        QCOMPARE(box.text, u"ドライブの準備ができていません！"_s);
        QCOMPARE(box.title, u"確認"_s);
        QCOMPARE(box.icon, QMessageBox::Critical);
        // The drive list stays on the refused drive while the folder and files remain those of the
        // old one.
        QCOMPARE(c.panel->Drive1->currentText(), c.usb);
        QCOMPARE(c.panel->Dir1Path(), c.program);
        // Every listing started until now has been delivered.
        QVERIFY(Barrier::threadsEndedDownTo(threads));
        QCOMPARE(texts(c.panel->File1), QStringList{u"a.wav"_s});
    }

    void slowDriveKeepsTheDialogResponsive()
    {
        Chooser c({u"a.wav"_s, u"usb/x.wav"_s});
        c.volumes.slow.insert(c.usb);
        QSignalSpy listed(c.panel, &ChooserPanel::filesListed);
        c.panel->Drive1->setCurrentIndex(1);
        // The check waits at the gate while the interface thread goes on: the
        // drive list shows the choice, the other lists wait.
        QVERIFY(c.volumes.gate.arrived(c.usb));
        // Handles what is already queued, so that a premature change of the lists would show in
        // the comparisons below.
        QVERIFY(Barrier::eventsDelivered());
        QCOMPARE(c.panel->Drive1->currentText(), c.usb);
        QCOMPARE(c.panel->Dir1Path(), c.program);
        QCOMPARE(texts(c.panel->File1), QStringList{u"a.wav"_s});

        c.volumes.gate.open();
        QVERIFY(listed.wait());
        QCOMPARE(c.panel->Dir1Path(), c.usb);
        QCOMPARE(texts(c.panel->File1), QStringList{u"x.wav"_s});
    }

    void overtakenDriveCheckIsNotDelivered()
    {
        const int threads = Barrier::threadCount();
        Chooser c({u"a.wav"_s, u"usb/x.wav"_s});
        c.volumes.slow.insert(c.usb);
        // Makes the second check answer with a message box, which shows that it has finished while
        // the first is still held.
        c.volumes.notReady.insert(u"/"_s);
        c.panel->Drive1->setCurrentIndex(1);
        QVERIFY(c.volumes.gate.arrived(c.usb));
        // The second choice answers while the first still waits.
        {
            ModalAnswer box;
            c.panel->Drive1->setCurrentIndex(0);
            QTRY_VERIFY(box.seen);
        }
        c.volumes.gate.open();
        QVERIFY(Barrier::threadsEndedDownTo(threads));
        // Had the held check been delivered after all, the panel would now be in usb and list
        // x.wav.
        QCOMPARE(c.panel->Dir1Path(), c.program);
        QCOMPARE(texts(c.panel->File1), QStringList{u"a.wav"_s});
    }

    void driveOpensAtItsCurrentFolder()
    {
        Chooser c({u"a.wav"_s, u"usb/x.wav"_s});
        QSignalSpy listed(c.panel, &ChooserPanel::filesListed);
        c.panel->Drive1->setCurrentIndex(1);
        QVERIFY(listed.wait());
        QCOMPARE(c.panel->Dir1Path(), c.usb);
        QCOMPARE(texts(c.panel->File1), QStringList{u"x.wav"_s});
        // Back on the program's drive: the program folder, not its root.
        c.panel->Drive1->setCurrentIndex(0);
        QVERIFY(listed.wait());
        QCOMPARE(c.panel->Dir1Path(), c.program);
        QCOMPARE(texts(c.panel->File1), QStringList{u"a.wav"_s});
    }

    void folderThatCannotBeListed_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("opened");
        // Only whether "opened" is empty matters: with text the folder is removed without having
        // been opened, while an empty value has the test open it first.
        QTest::newRow("subfolder removed after it was shown") << u"gone"_s << u"gone"_s;
        QTest::newRow("current folder removed, then reopened") << u"gone"_s << QString();
    }
    void folderThatCannotBeListed()
    {
        QFETCH(QString, removed);
        QFETCH(QString, opened);
        Chooser c({u"gone/a.wav"_s, u"gone/b.wav"_s});
        const QString gone = c.program + u'/' + removed;
        if (opened.isEmpty())
            QVERIFY(c.open(gone));
        QVERIFY(QDir(gone).removeRecursively());
        // filesListed must come even for a folder that is gone, and also when the path is the one
        // already set, as in the second row.
        QVERIFY(c.open(gone));
        QCOMPARE(c.panel->Dir1Path(), gone);
        QCOMPARE(c.panel->File1->count(), 0);
        QCOMPARE(c.panel->SelectedFilePath(), QString());
    }

    void largeFolderIsListedInTheBackground()
    {
        const int threads = Barrier::threadCount();
        Chooser c({u"small/only.wav"_s});
        const QString big = c.program + u"/big"_s;
        QVERIFY(QDir().mkpath(big));
        constexpr int kFiles = 20000;
        for (int i = 0; i < kFiles; ++i)
            QVERIFY(QFile(big + u"/f%1.wav"_s.arg(i)).open(QIODevice::WriteOnly));

        QSignalSpy listed(c.panel, &ChooserPanel::filesListed);
        c.panel->setDir1Path(big);
        // The program folder has no sounds of its own, so zero shows that setDir1Path returned
        // before the new files were filled in.
        QCOMPARE(c.panel->File1->count(), 0);
        QVERIFY(listed.wait(10000));
        QCOMPARE(c.panel->File1->count(), kFiles);

        // A listing overtaken by the next folder never shows.
        c.panel->setDir1Path(big);
        // No events are handled between the two calls, so the listing of big cannot have been
        // delivered before it is overtaken.
        c.panel->setDir1Path(c.program + u"/small"_s);
        QVERIFY(listed.wait(10000));
        // The overtaken listing has ended and what it posted has been delivered.
        QVERIFY(Barrier::threadsEndedDownTo(threads));
        // One signal for the first listing of big and one for small.
        QCOMPARE(listed.size(), 2);
        QCOMPARE(texts(c.panel->File1), QStringList{u"only.wav"_s});
    }
};

// The class is defined in a source file, so its moc output has to be included at the end for the
// meta-object code to be compiled.
PIKORA_TEST_MAIN(TestChooser)
#include "tst_chooser.moc"
