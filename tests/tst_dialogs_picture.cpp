// The picture dialog: load step, preview by a file click, "ＯＫ" and "キャンセル".
#include "support/Barrier.h"
#include "support/FakeClockView.h"
#include "support/FakeVolumes.h"
#include "support/FileListClick.h"
#include "support/ModalAnswer.h"
#include "support/NativeFile.h"
#include "support/TestEnvironment.h"

#include "dialogs/ChooserPanel.h"
#include "dialogs/PicFrm.h"
#include "platform/files/FileName.h"
#include "platform/settingsfile/IniSettingsFile.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// A picture dialog opened in a program folder of its own with a few pictures,
// and a settings file of its own.
struct Picture {
    // The settings members depend on each other in this order, from folder to path to backend to
    // store, and are built as declared.
    QTemporaryDir program;
    QTemporaryDir config;
    QString ini = config.filePath(u"Pikora.ini"_s);
    IniSettingsFile file{ini};
    Settings::SettingsStore store{file};
    FakeClockView clock;
    FakeVolumes volumes;
    Module1 module;
    QPointer<PicFrm> form;

    // A test can replace the pictures, but open() must then be given the matching count. The files
    // are empty, since FakeClockView only takes note of requests. The module's starting path lies
    // outside the program folder, so it can't be mistaken for a clicked file.
    explicit Picture(const QStringList &pictures = {u"a.jpg"_s, u"Photo.BMP"_s})
    {
        module.PicturePath = u"/pictures/opened.gif"_s;
        for (const QString &name : pictures)
            QVERIFY(QFile(program.filePath(name)).open(QIODevice::WriteOnly));
    }

    // Deletes a form that is still open before the members it uses are destroyed; after a normal
    // close the pointer is null and nothing happens.
    ~Picture() { delete form.data(); }

    // Module and settings file have to be prepared before this call. It returns once the list
    // holds the expected number of entries, so that clicks find their file.
    void open(int listed = 2)
    {
        form = new PicFrm(module, store, clock, volumes, program.path());
        form->Form_Load();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QTRY_COMPARE(form->chooser->File1->count(), listed);
    }

    void clickFile(const QString &name) const { clickFileEntry(form->chooser->File1, name); }

    // The stored picture as the settings file holds it; null when absent.
    [[nodiscard]] QString storedPic() const
    {
        const QVariant value = QSettings(ini, QSettings::IniFormat).value(u"Form/Pic"_s);
        return value.isValid() ? value.toString() : QString();
    }

    [[nodiscard]] bool closes() const { return QTest::qWaitFor([this] { return form.isNull(); }); }
};

} // namespace

// Unlike the alarm dialog, this one applies a file click at once: the module and the clock both
// take the new picture. "ＯＫ" then writes the module's path to the settings file, while "キャンセル"
// goes back to the path stored there. The tests therefore compare three places: the module, the
// requests recorded by the clock and the file.
class TestDialogsPicture : public QObject {
    Q_OBJECT

private slots:
    void formLoadShowsTheVariable()
    {
        Picture p;
        // The stored path differs from the module's, which shows that loading reads the module and
        // not the settings file.
        QVERIFY(p.store.write(Settings::Keys::Pic, u"/stored.jpg"_s));
        p.open();
        QCOMPARE(p.form->Text1->text(), u"/pictures/opened.gif"_s);
        // Opening the dialog must not make the clock load its picture again.
        QCOMPARE(p.clock.pictureRequests, QStringList());
    }

    void fileClickPreviews()
    {
        Picture p;
        p.open();
        p.clickFile(u"Photo.BMP"_s);
        const QString path = p.program.filePath(u"Photo.BMP"_s);
        QCOMPARE(p.form->Text1->text(), path);
        QCOMPARE(p.module.PicturePath, path);
        QCOMPARE(p.clock.pictureRequests, QStringList{path});
        QCOMPARE(p.clock.picture, path);
        // The preview is not yet stored, which is what lets "キャンセル" find the earlier picture.
        QVERIFY(p.storedPic().isNull());
    }

    void okStoresThePicturePath_data()
    {
        QTest::addColumn<QString>("clicked"); // empty: no file click
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // relative names lie in the program folder
        QTest::newRow("after a click") << u"a.jpg"_s << QString() << u"a.jpg"_s;
        QTest::newRow("without a click") << QString() << QString() << u"/pictures/opened.gif"_s;
        // The text box only displays the path: "ＯＫ" stores the clicked a.jpg although /typed.bmp
        // stands in the box.
        QTest::newRow("typed text is not read") << u"a.jpg"_s << u"/typed.bmp"_s << u"a.jpg"_s;
    }
    void okStoresThePicturePath()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Picture p;
        p.open();
        if (!clicked.isEmpty())
            p.clickFile(clicked);
        if (!typed.isEmpty())
            p.form->Text1->setText(typed);
        // A leading slash marks a full path that is used as it is; "a.jpg" becomes the path of
        // that file in the temporary program folder, which is known only at run time.
        const QString expected = stored.startsWith(u'/') ? stored : p.program.filePath(stored);

        p.form->Command1->click();
        QVERIFY(p.closes());
        QCOMPARE(p.storedPic(), expected);
        QCOMPARE(p.module.PicturePath, expected);
        // Also holds for the row without a click, so "ＯＫ" itself has to request the picture.
        QCOMPARE(p.clock.pictureRequests.last(), expected);
    }

    void cancelReturnsToTheStoredPicture_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("restored"); // relative names lie in the program folder
        QTest::newRow("stored picture") << true << u"/pictures/stored.jpg"_s << u"/pictures/stored.jpg"_s;
        // A key that is present but empty means no picture. Only an absent key, as in the next
        // row, falls back to sample.bmp in the program folder.
        QTest::newRow("stored empty") << true << QString() << QString();
        QTest::newRow("nothing stored") << false << QString() << u"sample.bmp"_s;
    }
    void cancelReturnsToTheStoredPicture()
    {
        QFETCH(bool, present);
        QFETCH(QString, stored);
        QFETCH(QString, restored);
        Picture p;
        if (present)
            QVERIFY(p.store.write(Settings::Keys::Pic, stored));
        p.open();
        // Two previews, so that going back only one step, to a.jpg, would be noticed.
        p.clickFile(u"a.jpg"_s);
        p.clickFile(u"Photo.BMP"_s);
        const QString expected = restored.isEmpty() || restored.startsWith(u'/') ? restored
                                                                                 : p.program.filePath(restored);

        p.form->Command2->click();
        QVERIFY(p.closes());
        QCOMPARE(p.module.PicturePath, expected);
        // Two previews and one restore make three requests.
        QCOMPARE(p.clock.pictureRequests.size(), 3);
        QCOMPARE(p.clock.pictureRequests.last(), expected);
        QCOMPARE(p.clock.picture, expected);
        // Cancelling must not write: with nothing stored the key stays absent, even though
        // sample.bmp is now shown.
        QCOMPARE(p.storedPic(), present ? stored : QString());
    }

    void unloadablePicturesNeverHang()
    {
        Picture p({u"damaged.jpg"_s, u"good.gif"_s});
        QFile damaged(p.program.filePath(u"damaged.jpg"_s));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        QVERIFY(damaged.write("\xff\xd8\xff\xe0 not really a picture") > 0);
        damaged.close();
        // Opening a FIFO for reading waits until something writes to it, so a dialog that opened
        // the entries while listing them would hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(p.program.filePath(u"pipe.jpg"_s)).constData(), 0600), 0);
        // The FIFO is no file to pick, and listing the folder never opens it.
        p.open(2);
        QVERIFY(p.form->chooser->File1->findItems(u"pipe.jpg"_s, Qt::MatchExactly).isEmpty());

        // Makes the fake clock refuse the picture, whatever the file holds.
        p.clock.pictureLoads = false;
        const ModalAnswer box;
        p.clickFile(u"damaged.jpg"_s);
        // Delivers pending events first, so that a message box raised a little later would still
        // be noticed.
        QVERIFY(Barrier::eventsDelivered());
        QVERIFY(!box.seen);
        const QString path = p.program.filePath(u"damaged.jpg"_s);
        // The refused path stays chosen in the module and the text box; only the clock is left
        // without a picture.
        QCOMPARE(p.module.PicturePath, path);
        QCOMPARE(p.form->Text1->text(), path);
        QCOMPARE(p.clock.picture, QString());
        QVERIFY(p.form->isVisible());
    }

    // "テスト.bmp" in Shift_JIS shows on a click, but the settings file, which
    // holds text, cannot store it: "ＯＫ" says so and stores nothing.
    void nameThatIsNotUtf8()
    {
        Picture p;
        const QByteArray native = QFile::encodeName(p.program.path()) + "/\x83\x65\x83\x58\x83\x67.bmp";
        const NativeFile picture(native);
        QVERIFY(picture.made());
        // The two default pictures and this one make three entries.
        p.open(3);
        const QString shown = u"\uFFFDe\uFFFDX\uFFFDg.bmp"_s;
        p.clickFile(shown);
        QCOMPARE(p.form->Text1->text(), p.program.filePath(shown));
        QCOMPARE(p.clock.pictureRequests.size(), 1);
        // The clock must receive a path that encodes to the original bytes, not the replacement
        // characters shown in the text box.
        QCOMPARE(FileName::encode(p.clock.picture), native);

        const ModalAnswer box;
        p.form->Command1->click();
        QVERIFY(box.seen);
        QCOMPARE(box.text, u"このファイル名は設定に保存できない文字を含んでいます。名前を変えてから選んでください。"_s);
        QCOMPARE(box.title, u"ピコラ"_s);
        QVERIFY(p.form->isVisible());
        QVERIFY(p.storedPic().isNull());
    }

    void okTellsWhenTheFileCannotBeWritten()
    {
        Picture p;
        // A folder can't be opened as a file, so the write made by "ＯＫ" fails.
        QVERIFY(QDir().mkpath(p.ini)); // a folder where the settings file should be
        p.open();
        p.clickFile(u"a.jpg"_s);
        const ModalAnswer box;
        p.form->Command1->click();
        QVERIFY(box.seen);
        QVERIFY2(box.text.startsWith(u"背景の画像を保存できませんでした。\n"_s), qPrintable(box.text));
        QCOMPARE(box.title, u"ピコラ"_s);
        QVERIFY(p.form->isVisible());
        // The click had already changed the module, and a failed write doesn't take that back.
        QCOMPARE(p.module.PicturePath, p.program.filePath(u"a.jpg"_s));
        // The one request is the preview; "ＯＫ" asks the clock again only when the path has been
        // stored.
        QCOMPARE(p.clock.pictureRequests.size(), 1);
    }
};

PIKORA_TEST_MAIN(TestDialogsPicture)
#include "tst_dialogs_picture.moc"
