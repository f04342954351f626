#pragma once

#include "dialogs/DialogFrame.h"
#include "platform/ports/Failure.h"

#include <QString>

class ChooserPanel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Sound;
class Volumes;
struct Module1;
namespace Settings {
class SettingsStore;
}

// The alarm dialog: picks the alarm sound, the time and the switch. The
// running alarm (the shared variables) changes only when "ＯＫ" stores it, so
// that what rings is always what is stored; a file click plays the file as a
// preview.
class AlmFrm final : public DialogFrame {
    Q_OBJECT
public:
    // The chooser opens in programFolder.
    AlmFrm(Module1 &module, Settings::SettingsStore &store, Sound &sound, Volumes &volumes,
           const QString &programFolder, QWidget *parent = nullptr);

    // Run once by the opener before the dialog is first shown.
    void Form_Load();

    void Check1_Click();
    void File1_Click();
    void Command1_Click();
    void Command2_Click();

    // Drive1, Dir1 and File1, with their handlers.
    ChooserPanel *const chooser;
    QLabel *const Label3;        // caption of Text1
    QLineEdit *const Text1;      // the alarm sound's path, as shown
    QLabel *const Label2;        // caption of Text2
    QLineEdit *const Text2;      // the alarm time as typed
    QCheckBox *const Check1;     // the alarm switch
    QLabel *const Label1;        // caption of Check1
    QPushButton *const Command1; // "ＯＫ"
    QPushButton *const Command2; // "キャンセル"

private:
    [[nodiscard]] Outcome storeAlarm(const QString &time);
    void setFile(const QString &path);

    Module1 &m_module;
    Settings::SettingsStore &m_store;
    Sound &m_sound;
    // The alarm sound's path that Text1 shows (FileName's: a name that is not
    // UTF-8 keeps its bytes).
    QString m_file;
    // The switch as the check box last set it; a value that the box cannot
    // show stays as found at opening.
    qint16 m_alarmSwitch = 0;
};
