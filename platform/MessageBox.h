#pragma once

#include <QString>

class QWidget;

namespace MessageBox {

// Message box styles: the icon bits; 256 (second button default) has no
// effect with the single OK button.
inline constexpr int kNoIcon = 0;
inline constexpr int kCritical = 16;
inline constexpr int kExclamation = 48;

// The application title that boxes without a title of their own bear.
inline constexpr auto kAppTitle = u"NUVARI";

// Shows a box with one OK button and waits until it is closed.
void show(QWidget *parent, const QString &text, int style, const QString &title);

} // namespace MessageBox
