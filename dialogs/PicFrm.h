#pragma once

#include "dialogs/DialogFrame.h"

#include <QString>

class ChooserPanel;
class ClockView;
class QLabel;
class QLineEdit;
class QPushButton;
class Volumes;
struct Module1;
namespace Settings {
class SettingsStore;
}

// The background picture dialog: a file click shows the picture on the clock
// at once, "ＯＫ" stores it, "キャンセル" returns to the stored one.
class PicFrm final : public DialogFrame {
    Q_OBJECT
public:
    PicFrm(Module1 &module, Settings::SettingsStore &store, ClockView &clock, Volumes &volumes,
           const QString &programFolder, QWidget *parent = nullptr);

    // Run once by the opener before the dialog is first shown.
    void Form_Load();

    void File1_Click();
    void Command1_Click();
    void Command2_Click();

    // Drive1, Dir1 and File1, with their handlers.
    ChooserPanel *const chooser;
    QLabel *const Label1;        // caption of Text1
    QLineEdit *const Text1;      // the picture's path
    QPushButton *const Command1; // "ＯＫ"
    QPushButton *const Command2; // "キャンセル"

private:
    // A picture that cannot be loaded leaves the clock without one, showing its
    // colours, as at start-up; the dialog says nothing.
    void showPicture();

    Module1 &m_module;
    Settings::SettingsStore &m_store;
    ClockView &m_clock;
    const QString m_programFolder;
};
