#pragma once

#include "settings/ClockView.h"

#include <QColor>

#include <optional>

class QWidget;

// The colour and font choices of the appearance commands. Each shows its
// dialog modally over parent and gives back the choice, or nothing when the
// user cancels.
namespace CommonDialog1 {

// Starts on the given colour, with the custom colours shown.
[[nodiscard]] std::optional<QColor> ShowColor(QWidget *parent, const QColor &initial);

// Starts on the label's font and offers no effects.
[[nodiscard]] std::optional<LabelFont> ShowFont(QWidget *parent, const LabelFont &initial);

} // namespace CommonDialog1
