#include "menu/CommonDialog1.h"

#include "menu/FontDialog.h"
#include "platform/windowmanager/Desktop.h"

#include <QColorDialog>

namespace CommonDialog1 {

std::optional<QColor> ShowColor(QWidget *parent, const QColor &initial)
{
    // The dialog opens over the clock, which shows again if minimised.
    Desktop::bringBackIfMinimised(parent);
    QColorDialog dialog(initial, parent);
    // Qt's own dialog always shows the custom colours; a desktop's native
    // one may not, nor start on the given colour.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedColor();
}

std::optional<LabelFont> ShowFont(QWidget *parent, const LabelFont &initial)
{
    Desktop::bringBackIfMinimised(parent);
    FontDialog dialog(initial, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFont();
}

} // namespace CommonDialog1
