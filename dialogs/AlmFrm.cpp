/*
 * Edits a copy of the alarm's settings. Form_Load() fills the controls, m_file and m_alarmSwitch
 * from the shared variables, and the handlers for the box and the file list change only those
 * copies. Command1_Click() checks the input and hands it to storeAlarm(), which writes one value
 * after another. A refused check or a failed write leaves the dialog open with the input in place.
 */
#include "dialogs/AlmFrm.h"

#include "dialogs/ChooserPanel.h"
#include "dialogs/DateTimeText.h"
#include "platform/files/FileName.h"
#include "platform/ui/MessageBox.h"
#include "platform/ports/Sound.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The alarm switch as the check box holds it: 0 clear, 1 ticked, 2 grayed.
std::optional<Qt::CheckState> checkStateOf(qint16 alarmSwitch)
{
    // A value outside 0 to 2 has no state here. Form_Load() then leaves the box clear, while the
    // value itself stays in m_alarmSwitch.
    switch (alarmSwitch) {
    case 0: return Qt::Unchecked;
    case 1: return Qt::Checked;
    case 2: return Qt::PartiallyChecked;
    default: return std::nullopt;
    }
}

// The inverse of checkStateOf(): grayed goes back as 2, so a stored 2 survives "ＯＫ" when the box
// is not touched.
qint16 switchValueOf(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    case Qt::Unchecked: break;
    }
    return 0;
}

// Grayed only when the load step sets it so: a click ticks or clears it.
class SwitchBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Setting the grayed state makes a QCheckBox tristate, and its own cycle would then come round
    // to grayed again. Here clear and grayed both go to ticked, and ticked goes to clear.
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

// Shown for an empty time box and for a text that is not a time of day.
void showTimeMessage(QWidget *parent)
{
    MessageBox::show(parent, u"時刻の指定が正しくありません。"_s, QMessageBox::NoIcon,
                     QString::fromUtf16(MessageBox::kAppTitle));
}

} // namespace

AlmFrm::AlmFrm(Module1 &module, Settings::SettingsStore &store, Sound &sound, Volumes &volumes,
               const QString &programFolder, QWidget *parent)
    : DialogFrame(u"アラームの設定"_s, u":/dialogs/alarm-icon.png"_s, u":/dialogs/alarm-background.png"_s,
                  parent),
      chooser(new ChooserPanel(this, volumes, u"*.wav"_s, Twips(1530), programFolder)),
      Label3(label(u"Label3"_s, u"設定された ＷＡＶＥ"_s, TwipsRect(3240, 1950, 1935, 255))),
      Text1(placed(new QLineEdit(this), u"Text1"_s, TwipsRect(3240, 2150, 2415, 270))),
      Label2(label(u"Label2"_s, u"指定時間 ： 例  16:20:30"_s, TwipsRect(3240, 2560, 2175, 255))),
      Text2(placed(new QLineEdit(this), u"Text2"_s, TwipsRect(3240, 2760, 2415, 270))),
      Check1(placed(new SwitchBox(this), u"Check1"_s, TwipsRect(3240, 3280, 200, 200))),
      Label1(label(u"Label1"_s, u"アラーム　ON-OFF"_s, TwipsRect(3650, 3280, 1450, 200))),
      Command1(button(u"Command1"_s, u"ＯＫ"_s, TwipsRect(240, 3720, 1215, 375))),
      Command2(button(u"Command2"_s, u"キャンセル"_s, TwipsRect(1800, 3720, 1215, 375))),
      m_module(module),
      m_store(store),
      m_sound(sound)
{
    Text1->setReadOnly(true);
    Text1->setAccessibleName(Label3->text());
    Text2->setAccessibleName(Label2->text());
    Check1->setAccessibleName(Label1->text());
    Label3->setBuddy(Text1);
    Label2->setBuddy(Text2);
    Label1->setBuddy(Check1);
    QPalette blackText = Label1->palette();
    blackText.setColor(QPalette::WindowText, Qt::black);
    Label1->setPalette(blackText);

    // Each call puts its second widget right after its first, so the calls have to follow the
    // chain from its start: folders, drives, the two buttons, files, sound, time, switch.
    setTabOrder(chooser->Dir1, chooser->Drive1);
    setTabOrder(chooser->Drive1, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, chooser->File1);
    setTabOrder(chooser->File1, Text1);
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Check1);
    chooser->Dir1->setFocus();

    // Connected before Form_Load() runs, so the state set there already reaches Check1_Click().
    connect(Check1, &QCheckBox::stateChanged, this, &AlmFrm::Check1_Click);
    connect(chooser, &ChooserPanel::fileClicked, this, &AlmFrm::File1_Click);
    connect(Command1, &QPushButton::clicked, this, &AlmFrm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &AlmFrm::Command2_Click);
}

void AlmFrm::Form_Load()
{
    // Copied here and not left to the box's signal: for 0 the box is already clear and sends none,
    // and for a value such as 3 it is never set.
    m_alarmSwitch = m_module.AlarmSwitch;
    setFile(m_module.AlarmFile);
    Text2->setText(m_module.AlarmTime);
    // A switch value that the check box cannot take ends the load step here.
    const std::optional<Qt::CheckState> state = checkStateOf(m_module.AlarmSwitch);
    if (!state)
        return;
    Check1->setCheckState(*state);
    // The quiet form of the drive check: a drive that is not ready brings up no message while the
    // dialog opens.
    chooser->openCurrentDrive();
}

void AlmFrm::Check1_Click()
{
    m_alarmSwitch = switchValueOf(Check1->checkState());
}

void AlmFrm::File1_Click()
{
    const QString path = chooser->SelectedFilePath();
    if (path.isEmpty())
        return;
    m_sound.play(path);
    // File names are case-sensitive here: the path is kept as composed, as an
    // upper-case form would name another file or none.
    setFile(path);
}

void AlmFrm::setFile(const QString &path)
{
    // Text1 gets only the form for display. What is stored is m_file, so both have to change
    // together, here.
    m_file = path;
    Text1->setText(FileName::shown(path));
}

void AlmFrm::Command1_Click()
{
    if (Text2->text().isEmpty()) {
        showTimeMessage(this);
        return;
    }
    // Text1 is read-only, so it is empty only while no sound has been set, neither by the load
    // step nor by a file click.
    if (Text1->text().isEmpty()) {
        MessageBox::show(this, u"WAVEﾌｧｲﾙの指定が正しくありません｡ "_s, QMessageBox::NoIcon, u"ピコラ"_s);
        return;
    }
    const std::optional<QString> time = DateTimeText::timeOfDay(Text2->text());
    if (!time) {
        showTimeMessage(this);
        return;
    }
    // isStorable() tells the user itself why it refuses a path, so nothing more is shown here.
    if (!ChooserPanel::isStorable(this, m_file))
        return;
    // "7:30:00" becomes the clock's eight-character "07:30:00".
    if (const Outcome stored = storeAlarm(time->size() == 7 ? u'0' + *time : *time); !stored) {
        // Values written before the failure stay stored. The dialog stays open, so "ＯＫ" can be
        // pressed again and writes all three anew.
        showWriteFailure(u"アラームの設定"_s, stored.reason());
        return;
    }
    close();
}

// Each value joins the running alarm once it is stored: also after a failed
// write, what rings is what the store holds.
Outcome AlmFrm::storeAlarm(const QString &time)
{
    using Settings::Report;
    namespace Keys = Settings::Keys;
    // The first failure ends the sequence and goes back to Command1_Click() to be shown. Should
    // the file name fail, the new time is already stored and in use, while the sound and the
    // switch are still the old ones.
    if (Outcome written = m_store.write(Keys::AlarmTime, time, Report::ByCaller); !written)
        return written;
    m_module.AlarmTime = time;
    if (Outcome written = m_store.write(Keys::AlarmFileName, m_file, Report::ByCaller); !written)
        return written;
    m_module.AlarmFile = m_file;
    // This may be a value the box could not show: a 3 found at opening is written back as 3 unless
    // the user has clicked the box.
    if (Outcome written = m_store.write(Keys::AlarmSwitch, m_alarmSwitch, Report::ByCaller); !written)
        return written;
    m_module.AlarmSwitch = m_alarmSwitch;
    return {};
}

void AlmFrm::Command2_Click()
{
    close();
}
