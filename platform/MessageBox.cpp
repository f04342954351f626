/*
 * Builds a one-button Qt message box from the given style; exec() runs a nested event loop, so
 * events are still handled while the caller waits.
 */
#include "platform/MessageBox.h"

#include <QMessageBox>

namespace MessageBox {

void show(QWidget *parent, const QString &text, Style style, const QString &title)
{
    QMessageBox box(parent);
    box.setText(text);
    box.setWindowTitle(title);
    switch (style.icon) {
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

} // namespace MessageBox
