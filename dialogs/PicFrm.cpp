/*
 * Lets the user try a background picture on the clock before keeping it. The path in the shared
 * Module1 is the working value: a file click overwrites it, Command1 writes it to the settings
 * store, and Command2 replaces it with what the store returns. Each of them then hands it to the
 * clock through showPicture. Text1 only displays the path; nothing here reads its text back.
 */
#include "dialogs/PicFrm.h"

#include "dialogs/ChooserPanel.h"
#include "platform/files/FileName.h"
#include "settings/ClockView.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

PicFrm::PicFrm(Module1 &module, Settings::SettingsStore &store, ClockView &clock, Volumes &volumes,
               const QString &programFolder, QWidget *parent)
    : DialogFrame(u"画像ファイルの選択"_s, u":/dialogs/picture-icon.png"_s,
                  u":/dialogs/picture-background.png"_s, parent),
      chooser(new ChooserPanel(this, volumes, u"*.bmp;*.jpg;*.gif"_s, Twips(2610), programFolder)),
      Label1(label(u"Label1"_s, u"設定された画像"_s, TwipsRect(3240, 3050, 2295, 255))),
      Text1(placed(new QLineEdit(this), u"Text1"_s, TwipsRect(3240, 3240, 2415, 270))),
      Command1(button(u"Command1"_s, u"ＯＫ"_s, TwipsRect(240, 3720, 1215, 375))),
      Command2(button(u"Command2"_s, u"キャンセル"_s, TwipsRect(1800, 3720, 1215, 375))),
      m_module(module),
      m_store(store),
      m_clock(clock),
      m_programFolder(programFolder)
{
    Text1->setAccessibleName(Label1->text());
    Label1->setBuddy(Text1);

    // Each call places its second widget right after its first, so the calls must follow the chain
    // from Dir1 to Text1.
    setTabOrder(chooser->Dir1, chooser->File1);
    setTabOrder(chooser->File1, chooser->Drive1);
    setTabOrder(chooser->Drive1, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Text1);
    chooser->Dir1->setFocus();

    connect(chooser, &ChooserPanel::fileClicked, this, &PicFrm::File1_Click);
    connect(Command1, &QPushButton::clicked, this, &PicFrm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &PicFrm::Command2_Click);
}

void PicFrm::Form_Load()
{
    // The shown form may hold U+FFFD for undecodable bytes, so it can't stand in for the path
    // itself.
    Text1->setText(FileName::shown(m_module.PicturePath));
}

void PicFrm::File1_Click()
{
    const QString path = chooser->SelectedFilePath();
    if (path.isEmpty())
        return;
    // File names are case-sensitive here: the path is kept as composed, as an
    // upper-case form would name another file or none.
    Text1->setText(FileName::shown(path));
    // Set before showPicture, which takes the path from here.
    m_module.PicturePath = path;
    showPicture();
}

void PicFrm::Command1_Click()
{
    // The dialog stays, the picture still on show, until another is chosen.
    if (!ChooserPanel::isStorable(this, m_module.PicturePath))
        return;
    if (const Outcome written = m_store.write(Settings::Keys::Pic, m_module.PicturePath, Settings::Report::ByCaller);
        !written) {
        showWriteFailure(u"背景の画像"_s, written.reason());
        // The dialog stays open with the path unchanged, so the user can press the button again.
        return;
    }
    showPicture();
    close();
}

void PicFrm::Command2_Click()
{
    // Discards the path set by any file clicks.
    m_module.PicturePath = m_store.read(Settings::Keys::Pic, Settings::cancelPictureDefault(m_programFolder));
    showPicture();
    close();
}

void PicFrm::showPicture()
{
    m_clock.setPicture(m_module.PicturePath);
}
