#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace MessageBox {

// The icons of the classic message box styles: 16 the stop sign is
// QMessageBox::Critical, 48 the warning sign QMessageBox::Warning, 0 none
// QMessageBox::NoIcon. The classic 256 (the second button as default) has no
// effect with the single OK button and has no counterpart.

// The application title that boxes without a title of their own bear.
inline constexpr auto kAppTitle = u"NUVARI";

// Shows a box with one OK button and waits until it is closed.
void show(QWidget *parent, const QString &text, QMessageBox::Icon icon, const QString &title);
// Shows such a box and returns at once; the box deletes itself when closed.
void showModeless(QWidget *parent, const QString &text, QMessageBox::Icon icon, const QString &title);

} // namespace MessageBox
