#include "clock/ClockLabel.h"

#include "clock/ColorValue.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace {

// Screen readers read the painted text as the label's name.
class ClockLabelAccessible final : public QAccessibleWidget {
public:
    explicit ClockLabelAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name || kind == QAccessible::Value)
            return static_cast<const ClockLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *clockLabelAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ClockLabel") && object && object->isWidgetType())
        return new ClockLabelAccessible(static_cast<QWidget *>(object)); // owned by QAccessible's cache
    return nullptr;
}

} // namespace

ClockLabel::ClockLabel(QWidget *parent) : QWidget(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(clockLabelAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void ClockLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ClockLabel::setBackColor(quint32 color)
{
    m_backColor = color;
    m_back = ColorValue::toQColor(color);
    update();
}

void ClockLabel::setForeColor(quint32 color)
{
    m_foreColor = color;
    m_fore = ColorValue::toQColor(color);
    update();
}

void ClockLabel::setLabelFont(const LabelFont &font)
{
    m_labelFont = font;
    QFont qfont(font.name);
    qfont.setPointSizeF(font.size);
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    setFont(qfont);
    update();
}

void ClockLabel::setBackStyle(int style)
{
    m_backStyle = style;
    // An opaque label paints every pixel itself, so nothing behind it is redrawn.
    setAttribute(Qt::WA_OpaquePaintEvent, style == 1);
    update();
}

void ClockLabel::setBorderStyle(int style)
{
    m_borderStyle = style;
    update();
}

void ClockLabel::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    if (m_backStyle == 1)
        painter.fillRect(rect(), m_back);
    const int inset = m_borderStyle == 1 ? 1 : 0;
    if (inset != 0) {
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    painter.setPen(m_fore);
    painter.setFont(font());
    painter.drawText(rect().adjusted(inset, inset, -inset, -inset), Qt::AlignHCenter | Qt::AlignTop, m_text);
}
