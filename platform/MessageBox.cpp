#include "platform/MessageBox.h"

#include <QMessageBox>

namespace MessageBox {

void show(QWidget *parent, const QString &text, int style, const QString &title)
{
    QMessageBox box(parent);
    box.setText(text);
    box.setWindowTitle(title);
    switch (style & 0x70) {
    case kCritical: box.setIcon(QMessageBox::Critical); break;
    case kExclamation: box.setIcon(QMessageBox::Warning); break;
    case 32: box.setIcon(QMessageBox::Question); break;
    case 64: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

} // namespace MessageBox
