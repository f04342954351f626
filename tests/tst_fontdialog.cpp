// Our font dialog: the families it offers, what an OK gives back, and how
// the font command's choice ends.
#include "support/ModalAnswer.h"
#include "support/TestEnvironment.h"

#include "menu/CommonDialog1.h"
#include "menu/FontDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Stands for a font the user chose on another system. The tests hold only while the family is
// absent, which initTestCase checks.
QString notInstalled()
{
    return u"ＭＳ ゴシック"_s;
}

// Takes the first family that is not private. Qt marks as private those the system keeps for its
// own interface, and the dialog is not expected to offer them. The result is empty when there is
// none.
QString installedFamily()
{
    for (const QString &family : QFontDatabase::families()) {
        if (!QFontDatabase::isPrivateFamily(family))
            return family;
    }
    return {};
}

QStringList items(const QComboBox &box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts.append(box.itemText(i));
    return texts;
}

} // namespace

// Lets a whole font travel through a data column as one value.
Q_DECLARE_METATYPE(LabelFont)

class TestFontDialog : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot once before the others and skips them all if it fails, so the tests
    // below need not check their two font names again.
    void initTestCase();
    void offersTheInstalledFamiliesAndTheCurrentOne_data();
    void offersTheInstalledFamiliesAndTheCurrentOne();
    void okWithoutChangeGivesBackTheSameFont_data();
    void okWithoutChangeGivesBackTheSameFont();
    void changedFieldsAreGivenBackAndPreviewed();
    void choiceEndsWithOkOrCancel_data();
    void choiceEndsWithOkOrCancel();
};

void TestFontDialog::initTestCase()
{
    QVERIFY2(!installedFamily().isEmpty(), "no font installed");
    QVERIFY(!QFontDatabase::families().contains(notInstalled()));
}

void TestFontDialog::offersTheInstalledFamiliesAndTheCurrentOne_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("installed");
    QTest::newRow("not installed") << notInstalled() << false;
    QTest::newRow("installed") << installedFamily() << true;
}

void TestFontDialog::offersTheInstalledFamiliesAndTheCurrentOne()
{
    QFETCH(QString, name);
    QFETCH(bool, installed);
    FontDialog dialog({name, 20, false, false});
    const auto *family = dialog.findChild<QComboBox *>(u"family"_s);
    QVERIFY(family);

    QCOMPARE(family->currentText(), name);
    const QStringList offered = items(*family);
    // The current family must appear exactly once, whether it came from the installed fonts or was
    // added for this dialog.
    QCOMPARE(offered.count(name), 1);
    qsizetype installedCount = 0;
    for (const QString &each : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(each))
            continue;
        QVERIFY2(offered.contains(each), qPrintable(each));
        ++installedCount;
    }
    // Together with the loop this rules out extra entries: with 40 public families the box holds
    // 40 items when the current one is among them and 41 when it is not.
    QCOMPARE(offered.size(), installedCount + (installed ? 0 : 1));
}

// The size 11.2345 has more decimals than the field shows, so reading it back from the field would
// lose digits. It must come back as it went in.
void TestFontDialog::okWithoutChangeGivesBackTheSameFont_data()
{
    QTest::addColumn<LabelFont>("font");
    QTest::newRow("name not installed") << LabelFont{notInstalled(), 20, false, true};
    QTest::newRow("installed, bold, two decimals") << LabelFont{installedFamily(), 11.25, true, false};
    // The field shows 11.23, but nothing was changed.
    QTest::newRow("four decimals") << LabelFont{notInstalled(), 11.2345, true, true};
}

void TestFontDialog::okWithoutChangeGivesBackTheSameFont()
{
    QFETCH(LabelFont, font);
    // The dialog is not shown here; selectedFont has to be right as soon as the constructor is
    // done.
    FontDialog dialog(font);
    QCOMPARE(dialog.selectedFont(), font);
}

void TestFontDialog::changedFieldsAreGivenBackAndPreviewed()
{
    FontDialog dialog({notInstalled(), 20, false, true});
    dialog.show();
    auto *family = dialog.findChild<QComboBox *>(u"family"_s);
    auto *size = dialog.findChild<QDoubleSpinBox *>(u"size"_s);
    auto *bold = dialog.findChild<QCheckBox *>(u"bold"_s);
    auto *italic = dialog.findChild<QCheckBox *>(u"italic"_s);
    const auto *preview = dialog.findChild<QLabel *>(u"preview"_s);
    QVERIFY(family && size && bold && italic && preview);

    family->setCurrentIndex(family->findText(installedFamily()));
    // Selecting the old text first makes the typed digits replace it. Tab then leaves the field,
    // which completes the entry.
    size->selectAll();
    QTest::keyClicks(size, u"11.25"_s);
    QTest::keyClick(size, Qt::Key_Tab);
    // The dialog started with bold off and italic on, so one click on each box turns both round.
    bold->click();
    italic->click();

    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE(dialog.selectedFont(), (LabelFont{installedFamily(), 11.25, true, false}));
    QCOMPARE(preview->font().family(), installedFamily());
    QCOMPARE(preview->font().pointSizeF(), 11.25);
    QVERIFY(preview->font().bold());
    QVERIFY(!preview->font().italic());
}

// The caption is matched exactly, so "OK" is in plain letters here, unlike the wide "ＯＫ" of the
// settings dialogs.
void TestFontDialog::choiceEndsWithOkOrCancel_data()
{
    QTest::addColumn<QString>("button"); // pressed by its caption; Esc when empty
    QTest::addColumn<bool>("chosen");
    QTest::newRow("OK") << u"OK"_s << true;
    QTest::newRow("cancel button") << u"キャンセル"_s << false;
    QTest::newRow("Esc") << QString() << false;
}

void TestFontDialog::choiceEndsWithOkOrCancel()
{
    QFETCH(QString, button);
    QFETCH(bool, chosen);
    const LabelFont font{notInstalled(), 20, false, true};
    QWidget owner;
    // Has to exist before ShowFont is called, since that call returns only when the dialog has
    // ended. The function given here ends it from inside.
    ModalAnswer answer([&button](QWidget *widget) {
        for (QAbstractButton *each : widget->findChildren<QAbstractButton *>()) {
            if (!button.isEmpty() && each->text() == button) {
                each->click();
                // Leaves at once, because the click has already ended the dialog and Esc must not
                // follow. Esc is sent only for an empty caption or when no button bears it.
                return;
            }
        }
        QTest::keyClick(widget, Qt::Key_Escape);
    });

    const std::optional<LabelFont> result = CommonDialog1::ShowFont(&owner, font);

    QCOMPARE(answer.title, u"フォント"_s);
    // Cancelling gives an empty optional and not the old font, so a caller can tell "no choice"
    // from "the same font chosen".
    QCOMPARE(result.has_value(), chosen);
    if (result)
        QCOMPARE(*result, font);
}

PIKORA_TEST_MAIN(TestFontDialog)
#include "tst_fontdialog.moc"
