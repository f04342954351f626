#pragma once

#include "settings/ClockView.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class AlmFrm;
class ClockWindow;
class HelpViewer;
class PicFrm;
class QAction;
class QMenu;
class Sound;
class Volumes;
struct Module1;
namespace Settings {
class SettingsStore;
struct Key;
} // namespace Settings

// What the menu's commands and the dialogs they open work with.
struct MenuServices {
    Module1 &module;
    Settings::SettingsStore &store;
    Sound &sound;
    Volumes &volumes;
    QString programFolder;
};

// Owns the clock's popup menu and runs its commands. It is never shown.
class FrmMenus final : public QObject {
    Q_OBJECT
public:
    // The help document in the program folder.
    static constexpr QStringView kHelpFileName = u"NUVARI.HLP";

    FrmMenus(ClockWindow &form1, MenuServices services, QObject *parent = nullptr);
    ~FrmMenus() override;

    // The popup menu: the entries under mnuPopup.
    [[nodiscard]] QMenu *popupMenu() const;

    // Opens the popup menu with its top-left corner at pos (screen pixels)
    // and returns when it closes; a chosen item has run its command by then.
    void popup(QPoint pos);

    // The always-on-top item; its check mark is the always-on-top state.
    [[nodiscard]] QAction *Temae() const;

    // Commands of this window.
    void mnuDayTime_Click();
    void mnuHlp_Click(qint16 index);
    void mnuDefault_Click();
    void mnuExitItem_Click(qint16 index);
    void mnuAlm_Click();
    void mnuPic_Click();

    // Appearance commands.
    void mnuBig_Click();
    void mnusmall_Click();
    void mnuKaijyo_Click();
    void mnuFrameItem_Click(qint16 index);
    void mnuTexItem_Click(qint16 index);
    void mnuBackItem_Click(qint16 index);
    void mnuTbkcl_Click();
    void mnuTbkof_Click();
    void mnuWfc_Click();
    void mnuWback_Click();
    void mnuDbkcl_Click();
    void mnuDbkof_Click();
    void mnuFontItem_Click();
    void mnuWtxt_Click();
    void Temae_Click(qint16 index);

    // The open dialogs and the help window, if any.
    [[nodiscard]] AlmFrm *almFrm() const;
    [[nodiscard]] PicFrm *picFrm() const;
    [[nodiscard]] HelpViewer *helpViewer() const;

private:
    struct Tree;

    void changeColor(quint32 current, const std::function<void(quint32)> &apply);
    void changeFont(LabelId label);
    void setTransparency(LabelId label, const Settings::Key &backStyle, const Settings::Key &borderStyle,
                         int style);

    ClockWindow &m_form1;
    MenuServices m_services;
    std::unique_ptr<Tree> m_tree;
    QPointer<HelpViewer> m_help;
    QPointer<AlmFrm> m_almFrm;
    QPointer<PicFrm> m_picFrm;
};
