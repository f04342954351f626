/*
 * Shows message boxes in two ways: one runs its own event loop until dismissed, the other returns
 * while the box stays open.
 */
#include "platform/ui/MessageBox.h"

namespace MessageBox {

void show(QWidget *parent, const QString &text, QMessageBox::Icon icon, const QString &title)
{
    QMessageBox box(parent);
    box.setText(text);
    box.setWindowTitle(title);
    box.setIcon(icon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void showModeless(QWidget *parent, const QString &text, QMessageBox::Icon icon, const QString &title)
{
    // On the heap, since it outlives this call.
    auto *box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

} // namespace MessageBox
