#include "menu/CommonDialog1.h"

#include "menu/FontDialog.h"

#include <QColorDialog>

namespace CommonDialog1 {

std::optional<QColor> ShowColor(QWidget *parent, const QColor &initial)
{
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
    FontDialog dialog(initial, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFont();
}

} // namespace CommonDialog1
