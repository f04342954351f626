#pragma once

#include <QString>

class QWidget;

namespace MessageBox {

// The fields of a classic message box style, with their classic values.
enum class Icon : int {
    None = 0,
    Critical = 16,    // the stop sign
    Exclamation = 48, // the warning sign
};
enum class DefaultButton : int {
    First = 0,
    Second = 256, // no effect with the single OK button
};

struct Style {
    Icon icon = Icon::None;
    DefaultButton defaultButton = DefaultButton::First;

    constexpr Style(Icon icon) : icon(icon) {}
    constexpr Style(Icon icon, DefaultButton defaultButton) : icon(icon), defaultButton(defaultButton) {}
};

[[nodiscard]] constexpr Style operator|(Icon icon, DefaultButton defaultButton)
{
    return {icon, defaultButton};
}

// The application title that boxes without a title of their own bear.
inline constexpr auto kAppTitle = u"NUVARI";

// Shows a box with one OK button and waits until it is closed.
void show(QWidget *parent, const QString &text, Style style, const QString &title);

} // namespace MessageBox
