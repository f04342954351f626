#pragma once

#include "menu/MenuServices.h"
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
namespace Settings {
template <typename T>
struct Key;
} // namespace Settings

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
    void mnuDayTime_Click();               // the desktop's date and time settings
    void mnuHlp_Click(qint16 index);       // the help document
    void mnuDefault_Click();               // deletes the stored settings
    void mnuExitItem_Click(qint16 index);  // ends the clock
    void mnuAlm_Click();                   // the alarm dialog
    void mnuPic_Click();                   // the picture dialog

    // Appearance commands.
    void mnuBig_Click();                   // the big size
    void mnusmall_Click();                 // the small size
    void mnuKaijyo_Click();                // removes the background picture
    void mnuFrameItem_Click(qint16 index); // the window's colour
    void mnuTexItem_Click(qint16 index);   // the time label's text colour
    void mnuBackItem_Click(qint16 index);  // the time label's background colour
    void mnuTbkcl_Click();                 // time label: transparent, no border
    void mnuTbkof_Click();                 // time label: opaque, with a border
    void mnuWfc_Click();                   // the weekday label's text colour
    void mnuWback_Click();                 // the weekday label's background colour
    void mnuDbkcl_Click();                 // weekday label: transparent, no border
    void mnuDbkof_Click();                 // weekday label: opaque, with a border
    void mnuFontItem_Click();              // the time label's font
    void mnuWtxt_Click();                  // the weekday label's font
    void Temae_Click(qint16 index);        // flips always on top

    // The open dialogs and the help window, if any.
    [[nodiscard]] AlmFrm *almFrm() const;
    [[nodiscard]] PicFrm *picFrm() const;
    [[nodiscard]] HelpViewer *helpViewer() const;

private:
    struct Tree;

    void changeColor(const QColor &current, const std::function<void(const QColor &)> &apply);
    void changeFont(LabelId label);
    void setTransparency(LabelId label, const Settings::Key<Qt::BGMode> &backStyle,
                         const Settings::Key<QFrame::Shape> &borderStyle, bool transparent);

    ClockWindow &m_form1;
    MenuServices m_services;
    std::unique_ptr<Tree> m_tree;
    QPointer<HelpViewer> m_help;
    QPointer<AlmFrm> m_almFrm;
    QPointer<PicFrm> m_picFrm;
};
