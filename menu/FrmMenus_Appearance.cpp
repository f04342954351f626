// FrmMenus' commands that change the clock's face: colours, fonts, label
// transparency, the background picture, the size and always on top.
#include "menu/FrmMenus.h"

#include "menu/ClockWindow.h"
#include "menu/CommonDialog1.h"
#include "platform/memory/Memory.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QAction>

namespace {

constexpr bool kTransparent = true; // transparent background, no border
constexpr bool kOpaque = false;     // opaque background, single-line border

} // namespace

void FrmMenus::changeColor(const QColor &current, const std::function<void(const QColor &)> &apply)
{
    // A cancel leaves the colour and the store as they were.
    const std::optional<QColor> chosen = CommonDialog1::ShowColor(m_form1.widget(), current);
    // The dialog's colour field and the fonts of its controls are gone.
    Memory::trimAfterWindowClosed();
    if (!chosen)
        return;
    apply(*chosen);
    m_form1.SaveSettings();
}

void FrmMenus::mnuFrameItem_Click(qint16 /*index*/)
{
    changeColor(m_form1.backColor(), [this](const QColor &color) { m_form1.setBackColor(color); });
}

void FrmMenus::mnuTexItem_Click(qint16 /*index*/)
{
    changeColor(m_form1.label(LabelId::Time).foreColor(),
                [this](const QColor &color) { m_form1.label(LabelId::Time).setForeColor(color); });
}

void FrmMenus::mnuBackItem_Click(qint16 /*index*/)
{
    changeColor(m_form1.label(LabelId::Time).backColor(),
                [this](const QColor &color) { m_form1.label(LabelId::Time).setBackColor(color); });
}

void FrmMenus::mnuWfc_Click()
{
    changeColor(m_form1.label(LabelId::Weekday).foreColor(),
                [this](const QColor &color) { m_form1.label(LabelId::Weekday).setForeColor(color); });
}

void FrmMenus::mnuWback_Click()
{
    changeColor(m_form1.label(LabelId::Weekday).backColor(),
                [this](const QColor &color) { m_form1.label(LabelId::Weekday).setBackColor(color); });
}

void FrmMenus::changeFont(LabelId label)
{
    const std::optional<LabelFont> chosen = CommonDialog1::ShowFont(m_form1.widget(), m_form1.label(label).labelFont());
    // The engines of the fonts the dialog's list and sample showed are gone.
    Memory::trimAfterWindowClosed();
    if (!chosen)
        return;
    // Name, size, bold and italic, nothing else.
    m_form1.label(label).setLabelFont(*chosen);
    m_form1.SaveSettings();
}

void FrmMenus::mnuFontItem_Click()
{
    changeFont(LabelId::Time);
}

void FrmMenus::mnuWtxt_Click()
{
    changeFont(LabelId::Weekday);
}

void FrmMenus::setTransparency(LabelId label, const Settings::Key<Qt::BGMode> &backStyle,
                               const Settings::Key<QFrame::Shape> &borderStyle, bool transparent)
{
    const Qt::BGMode back = transparent ? Qt::TransparentMode : Qt::OpaqueMode;
    const QFrame::Shape border = transparent ? QFrame::NoFrame : QFrame::Box;
    // The store first, then the label.
    m_services.store.write(backStyle, back);
    m_services.store.write(borderStyle, border);
    m_form1.label(label).setBackStyle(back);
    m_form1.label(label).setBorderStyle(border);
}

void FrmMenus::mnuTbkcl_Click()
{
    setTransparency(LabelId::Time, Settings::Keys::Label1BackStyle, Settings::Keys::Label1BorderStyle, kTransparent);
}

void FrmMenus::mnuTbkof_Click()
{
    setTransparency(LabelId::Time, Settings::Keys::Label1BackStyle, Settings::Keys::Label1BorderStyle, kOpaque);
}

void FrmMenus::mnuDbkcl_Click()
{
    setTransparency(LabelId::Weekday, Settings::Keys::Label2BackStyle, Settings::Keys::Label2BorderStyle,
                    kTransparent);
}

void FrmMenus::mnuDbkof_Click()
{
    setTransparency(LabelId::Weekday, Settings::Keys::Label2BackStyle, Settings::Keys::Label2BorderStyle, kOpaque);
}

void FrmMenus::mnuKaijyo_Click()
{
    m_services.store.write(Settings::Keys::Pic, QString());
    m_form1.setPicture(QString());
    // The picture dialog shows the picture path as the one that is set, and
    // its OK stores it again: the removed picture must not come back there.
    m_services.module.PicturePath.clear();
}

void FrmMenus::mnuBig_Click()
{
    m_form1.ApplySizePreset(SizePreset::Big);
}

void FrmMenus::mnusmall_Click()
{
    m_form1.ApplySizePreset(SizePreset::Small);
}

void FrmMenus::Temae_Click(qint16 /*index*/)
{
    QAction *mark = Temae();
    const bool wasOnTop = mark->isChecked();
    m_form1.setTopmost(!wasOnTop);
    mark->setChecked(!wasOnTop);
    m_form1.SaveSettings();
}
