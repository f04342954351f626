#include "clock/ClockLabel.h"

#include "clock/ColorValue.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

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

// Room around a character's ink for antialiasing and italic overhang.
constexpr int kGlyphMargin = 2;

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
    if (drawnPerCharacter(text) && drawnPerCharacter(m_text) && text.size() == m_text.size()) {
        // Only the characters that changed are drawn again, when the others
        // keep their places.
        const Positions before = penPositions(m_text);
        const Positions after = penPositions(text);
        QRect dirty;
        bool samePlaces = before == after;
        for (qsizetype i = 0; samePlaces && i < text.size(); ++i) {
            if (text.at(i) != m_text.at(i))
                dirty |= glyphRect(m_text.at(i), before[i]) | glyphRect(text.at(i), after[i]);
        }
        m_text = text;
        samePlaces ? update(dirty & textArea()) : update();
    } else {
        m_text = text;
        update();
    }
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
    invalidateGlyphs();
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
    m_ascent = -1;
    invalidateGlyphs();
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

void ClockLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

void ClockLabel::invalidateGlyphs()
{
    m_glyphs.clear();
}

bool ClockLabel::drawnPerCharacter(const QString &text)
{
    // Combining marks and surrogate pairs need the full text layout.
    for (const QChar c : text) {
        if (c.isSurrogate() || c.isMark())
            return false;
    }
    return true;
}

int ClockLabel::ascent() const
{
    if (m_ascent < 0)
        m_ascent = static_cast<int>(std::lround(QFontMetricsF(font()).ascent()));
    return m_ascent;
}

QRect ClockLabel::textArea() const
{
    const int inset = m_borderStyle == 1 ? 1 : 0;
    return rect().adjusted(inset, inset, -inset, -inset);
}

const ClockLabel::Glyph &ClockLabel::glyph(QChar c) const
{
    const auto found = m_glyphs.constFind(c.unicode());
    if (found != m_glyphs.cend())
        return *found;

    const QFontMetricsF metrics(font());
    const QString text(c);
    const QRect ink = metrics.boundingRect(text).toAlignedRect().adjusted(-kGlyphMargin, -kGlyphMargin,
                                                                          kGlyphMargin, kGlyphMargin);
    Glyph glyph;
    glyph.advance = static_cast<int>(std::lround(metrics.horizontalAdvance(text)));
    glyph.offset = ink.topLeft();
    const qreal ratio = devicePixelRatioF();
    glyph.image = QImage((QSizeF(ink.size()) * ratio).toSize().expandedTo({1, 1}),
                         QImage::Format_ARGB32_Premultiplied);
    glyph.image.setDevicePixelRatio(ratio);
    glyph.image.fill(Qt::transparent);
    QPainter painter(&glyph.image);
    painter.setFont(font());
    painter.setPen(m_fore);
    painter.drawText(QPointF(-ink.left(), -ink.top()), text);
    painter.end();
    return *m_glyphs.insert(c.unicode(), std::move(glyph));
}

ClockLabel::Positions ClockLabel::penPositions(const QString &text) const
{
    Positions positions;
    int width = 0;
    for (const QChar c : text) {
        positions.append(width);
        width += glyph(c).advance;
    }
    const QRect area = textArea();
    const int start = area.left() + (area.width() - width) / 2;
    for (int &x : positions)
        x += start;
    return positions;
}

QRect ClockLabel::glyphRect(QChar c, int penX) const
{
    const Glyph &g = glyph(c);
    return QRect(QPoint(penX, textArea().top() + ascent()) + g.offset, g.image.deviceIndependentSize().toSize());
}

void ClockLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect clip = event->rect();
    if (m_backStyle == 1)
        painter.fillRect(clip, m_back);
    const QRect area = textArea();
    if (m_borderStyle == 1) {
        // Four filled lines are far cheaper than a stroked rectangle.
        const QRect r = rect();
        painter.fillRect(r.left(), r.top(), r.width(), 1, Qt::black);
        painter.fillRect(r.left(), r.bottom(), r.width(), 1, Qt::black);
        painter.fillRect(r.left(), r.top(), 1, r.height(), Qt::black);
        painter.fillRect(r.right(), r.top(), 1, r.height(), Qt::black);
    }
    painter.setClipRect(area & clip);
    if (!drawnPerCharacter(m_text)) {
        painter.setPen(m_fore);
        painter.setFont(font());
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, m_text);
        return;
    }
    const Positions positions = penPositions(m_text);
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        const QRect target = glyphRect(m_text.at(i), positions[i]);
        if (target.intersects(clip))
            painter.drawImage(target.topLeft(), glyph(m_text.at(i)).image);
    }
}
