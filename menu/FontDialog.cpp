/*
 * Lets the user pick a label's family, size, bold and italic while a sample text follows each
 * change. The constructor fills the fields from the given font, lays them out and connects them to
 * updatePreview(). selectedFont() later reads the same fields, so the widgets themselves hold the
 * choice. The starting font is kept beside them, to offer its family and to give back its exact
 * size.
 */
#include "menu/FontDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Large enough for the clock's own sizes; bigger text is cut off.
constexpr QSize kPreviewSize{320, 90};

QCheckBox *checkBox(const QString &caption, QStringView name, bool checked)
{
    auto *box = new QCheckBox(caption);
    box->setObjectName(name.toString());
    box->setChecked(checked);
    return box;
}

QDoubleSpinBox *sizeField(double points)
{
    auto *field = new QDoubleSpinBox;
    field->setObjectName(u"size"_s);
    field->setDecimals(FontDialog::kSizeDecimals);
    // The range goes before the value: a new spin box ends at 99.99, so a size of 120 set first
    // would be cut down to that.
    field->setRange(FontDialog::kMinSize, FontDialog::kMaxSize);
    field->setValue(points);
    return field;
}

} // namespace

// The size field must be built before m_initialShownSize reads it; the order of the members in the
// class decides this, not the order written here.
FontDialog::FontDialog(const LabelFont &initial, QWidget *parent)
    : QDialog(parent), m_initial(initial), m_family(new QComboBox), m_size(sizeField(initial.size)),
      m_bold(checkBox(u"太字"_s, u"bold", initial.bold)), m_italic(checkBox(u"斜体"_s, u"italic", initial.italic)),
      m_preview(new QLabel(u"12:34:56 日"_s)), m_initialShownSize(m_size->value())
{
    setObjectName(u"FontDialog"_s);
    setWindowTitle(u"フォント"_s);

    m_family->setObjectName(u"family"_s);
    buildFamilies();

    m_preview->setObjectName(u"preview"_s);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFixedSize(kPreviewSize);

    auto *form = new QFormLayout;
    form->addRow(u"フォント"_s, m_family);
    form->addRow(u"サイズ"_s, m_size);
    auto *styles = new QHBoxLayout;
    styles->addWidget(m_bold);
    styles->addWidget(m_italic);
    styles->addStretch();
    form->addRow(styles);

    auto *sample = new QGroupBox(u"サンプル"_s);
    auto *sampleLayout = new QVBoxLayout(sample);
    sampleLayout->addWidget(m_preview);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(u"OK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"キャンセル"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The fields were made without a parent; this layout hands them to the dialog, which then
    // deletes them.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(sample);
    layout->addWidget(buttons);

    // Connected only after the fields are filled, so filling them draws no half-set sample; the
    // direct call below draws the first one.
    connect(m_family, &QComboBox::currentIndexChanged, this, &FontDialog::updatePreview);
    connect(m_size, &QDoubleSpinBox::valueChanged, this, &FontDialog::updatePreview);
    connect(m_bold, &QCheckBox::toggled, this, &FontDialog::updatePreview);
    connect(m_italic, &QCheckBox::toggled, this, &FontDialog::updatePreview);
    updatePreview();
}

void FontDialog::buildFamilies()
{
    QStringList families;
    for (const QString &family : QFontDatabase::families()) {
        // Private families are the system's internal ones, not meant to be offered to users.
        if (!QFontDatabase::isPrivateFamily(family))
            families.append(family);
    }
    // A stored name that is not installed (the designed "ＭＳ ゴシック") is
    // offered as it is, so that an OK without change keeps it.
    qsizetype current = families.indexOf(m_initial.name);
    if (current < 0) {
        families.prepend(m_initial.name);
        current = 0;
    }
    m_family->addItems(families);
    m_family->setCurrentIndex(static_cast<int>(current));
}

LabelFont FontDialog::selectedFont() const
{
    // An unchanged size keeps the label's value exactly: the field rounds
    // to two decimals and clamps to its range.
    LabelFont font;
    font.name = m_family->currentText();
    // A stored 11.256 shows as 11.26 and comes back as 11.256; typing 12 gives 12. Comparing
    // doubles with == holds because both sides are values the same field has already rounded.
    font.size = m_size->value() == m_initialShownSize ? m_initial.size : m_size->value();
    font.bold = m_bold->isChecked();
    font.italic = m_italic->isChecked();
    return font;
}

void FontDialog::updatePreview()
{
    QFont font(m_family->currentText());
    // The size must be above zero here, which the field's minimum of 1 ensures.
    font.setPointSizeF(m_size->value());
    font.setBold(m_bold->isChecked());
    font.setItalic(m_italic->isChecked());
    m_preview->setFont(font);
}
