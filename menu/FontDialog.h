#pragma once

#include "settings/ClockView.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;

// The font choice of the font commands: a family of the installed ones or
// the label's own, a size with up to two decimals, bold and italic, and no
// effects. An OK without change gives back the font it started with, also
// when that family is not installed.
class FontDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr double kMinSize = 1;
    static constexpr double kMaxSize = 500;
    static constexpr int kSizeDecimals = 2;

    explicit FontDialog(const LabelFont &initial, QWidget *parent = nullptr);

    [[nodiscard]] LabelFont selectedFont() const;

private:
    void buildFamilies();
    void updatePreview();

    LabelFont m_initial;
    QComboBox *m_family;
    QDoubleSpinBox *m_size;
    QCheckBox *m_bold;
    QCheckBox *m_italic;
    QLabel *m_preview;
    // What the size field showed at the start, after rounding and clamping.
    const double m_initialShownSize;
};
