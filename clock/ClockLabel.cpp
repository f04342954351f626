#include "clock/ClockLabel.h"


#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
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

    // The text is all a label offers; the surface that draws it is no object.
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] QAccessibleInterface *child(int /*index*/) const override { return nullptr; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface * /*child*/) const override { return -1; }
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
        const Places &before = places();
        const bool beforeInCells = m_caches.inCells;
        const bool afterInCells = drawnInCells(text);
        Places after = layOut(text, afterInCells);
        bool samePlaces = beforeInCells == afterInCells;
        QRect dirty;
        for (qsizetype i = 0; samePlaces && i < text.size(); ++i) {
            samePlaces = before[i].penX == after[i].penX;
            if (text.at(i) == m_text.at(i))
                continue;
            dirty |= before[i].rect | after[i].rect;
            // A cell holds its neighbours' ink too.
            if (afterInCells) {
                dirty |= after[std::max<qsizetype>(i - 1, 0)].rect;
                dirty |= after[std::min(i + 1, text.size() - 1)].rect;
            }
        }
        m_text = text;
        // Copied: Qt 6.4's move assignment of a QVarLengthArray leaks the
        // heap buffer it replaces (a text of more than 16 characters).
        m_caches.places = after;
        m_caches.inCells = afterInCells;
        // The changed cells are drawn at once: a tick posts no update request
        // to be handled on another pass of the event loop.
        if (!samePlaces) {
            refresh();
        } else if (m_surface && m_surface->drawable()) {
            // Sent with Qt's own flush of the connection, at the end of
            // this pass of the event loop.
            drawOnServer(dirty & textArea());
        } else {
            repaint(dirty & textArea());
        }
    } else {
        m_text = text;
        invalidate(Cause::Text);
        refresh();
    }
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ClockLabel::setBackColor(const QColor &color)
{
    m_back = color;
    invalidate(Cause::BackColor);
    refresh();
}

void ClockLabel::setForeColor(const QColor &color)
{
    m_fore = color;
    invalidate(Cause::ForeColor);
    refresh();
}

void ClockLabel::setLabelFont(const LabelFont &font)
{
    m_labelFont = font;
    QFont qfont(font.name);
    qfont.setPointSizeF(font.size);
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    setFont(qfont);
    invalidate(Cause::Font);
    refresh();
}

void ClockLabel::setBackStyle(Qt::BGMode style)
{
    m_backStyle = style;
    // An opaque label paints every pixel itself, so nothing behind it is redrawn.
    setAttribute(Qt::WA_OpaquePaintEvent, style == Qt::OpaqueMode);
    invalidate(Cause::BackStyle);
    refresh();
}

void ClockLabel::setBorderStyle(QFrame::Shape style)
{
    m_borderStyle = style;
    invalidate(Cause::Border);
    refresh();
}

void ClockLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    invalidate(Cause::Size);
    refresh();
}

void ClockLabel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (m_surface)
        m_surface->followParent();
    invalidate(Cause::Position);
    // What shows through lies elsewhere now, or the label's paint falls
    // differently on the device pixels there.
    if (m_backStyle == Qt::TransparentMode)
        refresh();
    else if (m_surface && !device().whole)
        m_surface->update();
}

bool ClockLabel::eventFilter(QObject *watched, QEvent *event)
{
    // A repaint of the window may have changed what shows through a
    // transparent label that draws on the server, or at the edges of one at a
    // ratio that is not whole (the parent's colour or picture): looked at once
    // the repaint is done. Not a paint of the parent as such: each label's
    // look at it renders the parent, which would wake the other label's.
    if (watched == window() && event->type() == QEvent::UpdateRequest &&
        (m_backStyle == Qt::TransparentMode || !device().whole) && m_surface && m_surface->isVisible() &&
        !m_underCheckPending) {
        m_underCheckPending = true;
        QMetaObject::invokeMethod(this, &ClockLabel::checkUnder, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void ClockLabel::checkUnder()
{
    m_underCheckPending = false;
    if (m_caches.under.isNull() || !m_surface || !m_surface->isVisible())
        return;
    QImage now = renderUnder();
    if (now == m_caches.under)
        return;
    invalidate(Cause::Under);
    m_caches.under = std::move(now);
    m_surface->repaint();
}

const ClockLabel::DeviceGeometry &ClockLabel::device() const
{
    std::optional<DeviceGeometry> &device = m_caches.device;
    if (!device) {
        // Asked of the window and its screen each time, the ratio would cost
        // more than the copies of a tick.
        const qreal ratio = devicePixelRatioF();
        const QPoint at = mapTo(window(), QPoint());
        // A ratio such as 1.5 or 1.25 repeats its fall on the device pixels
        // every few logical ones: the cells of one phase serve every place.
        constexpr int kMaxPeriod = 8;
        int period = 0;
        for (int q = 1; q <= kMaxPeriod && period == 0; ++q) {
            if (std::abs(ratio * q - std::round(ratio * q)) < 1e-9)
                period = q;
        }
        // As Qt places a native child: the corner rounded.
        const QPoint origin(qRound(at.x() * ratio), qRound(at.y() * ratio));
        device = DeviceGeometry{ratio, period == 1, period, at, origin, QPointF(at) * ratio - QPointF(origin)};
    }
    return *device;
}

QRect ClockLabel::deviceRect() const
{
    // As Qt places a native child and clips a widget's paint: each of the
    // corner and the size rounded.
    const DeviceGeometry &d = device();
    return {d.origin, QSize(qRound(width() * d.ratio), qRound(height() * d.ratio))};
}

QTransform ClockLabel::deviceTransform(QPoint origin) const
{
    // The backing store's transform of the label, moved by whole device
    // pixels so that origin (in the window's device pixels) is (0, 0).
    const DeviceGeometry &d = device();
    return {d.ratio, 0, 0, d.ratio, d.at.x() * d.ratio - origin.x(), d.at.y() * d.ratio - origin.y()};
}

QPoint ClockLabel::toDevice(QPoint logical) const
{
    // As the raster paint rounds the edges of a filled rectangle and the
    // corner of a glyph put down one to one, through deviceTransform(origin).
    const DeviceGeometry &d = device();
    return {static_cast<int>(std::floor(logical.x() * d.ratio + d.shift.x() + 0.5)),
            static_cast<int>(std::floor(logical.y() * d.ratio + d.shift.y() + 0.5))};
}

QRect ClockLabel::toDevice(const QRect &logical) const
{
    // A tick asks for a few: at a whole ratio without the rounding.
    if (const DeviceGeometry &d = device(); d.whole) {
        const int ratio = static_cast<int>(d.ratio);
        return {logical.topLeft() * ratio, logical.size() * ratio};
    }
    return {toDevice(logical.topLeft()), toDevice(logical.topLeft() + QPoint(logical.width(), logical.height())) - QPoint(1, 1)};
}

QImage ClockLabel::renderUnder() const
{
    // In the device pixels of the label's rectangle, as Qt paints the parent
    // into its backing store there.
    const QRect device = deviceRect();
    QImage under(device.size().expandedTo({1, 1}), QImage::Format_RGB32);
    under.fill(Qt::black);
    if (QWidget *parent = parentWidget()) {
        QPainter painter(&under);
        const qreal ratio = this->device().ratio;
        const QPoint parentAt = parent->mapTo(window(), QPoint());
        painter.setTransform(QTransform(ratio, 0, 0, ratio, parentAt.x() * ratio - device.x(),
                                        parentAt.y() * ratio - device.y()));
        const QRect logical = QRectF(device.x() / ratio, device.y() / ratio, device.width() / ratio,
                                     device.height() / ratio)
                                  .toAlignedRect()
                                  .translated(-parentAt);
        parent->render(&painter, logical.topLeft(), QRegion(logical), QWidget::DrawWindowBackground);
    }
    return under;
}

const QImage &ClockLabel::under() const
{
    if (m_caches.under.isNull())
        m_caches.under = renderUnder();
    return m_caches.under;
}

void ClockLabel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateSurface();
}

void ClockLabel::refresh()
{
    update();
    updateSurface();
}

void ClockLabel::updateSurface()
{
    const bool wanted = isVisible() && !places().isEmpty() && m_caches.inCells;
    if (wanted && !m_surface && !m_serverless) {
        m_surface = ServerSurface::create(this, [this](const QRect &clip) { drawOnServer(clip); });
        m_serverless = m_surface == nullptr;
        if (m_surface)
            window()->installEventFilter(this);
    }
    if (!m_surface)
        return;
    if (wanted) {
        m_surface->setGeometry(rect());
        m_surface->show();
        if (!m_surface->fitsWindow()) {
            delete m_surface;
            m_surface = nullptr;
            m_serverless = true;
            window()->removeEventFilter(this);
            repaint();
            return;
        }
        m_surface->update();
    } else if (m_surface->isVisible()) {
        // Put at once where the surface was, rather than on the server's
        // exposure of it later.
        m_surface->hide();
        repaint();
    }
}

bool ClockLabel::event(QEvent *event)
{
    // On a screen of another ratio every image is made again.
    if (event->type() == QEvent::ScreenChangeInternal) {
        invalidate(Cause::Screen);
        refresh();
    }
    return QWidget::event(event);
}

void ClockLabel::invalidate(Cause cause) const
{
    Caches &c = m_caches;
    const auto dropGlyphs = [&c] {
        for (std::unique_ptr<Glyph> &ascii : c.asciiGlyphs)
            ascii.reset();
        c.glyphs.clear();
    };
    switch (cause) {
    case Cause::Screen:
        c.device.reset();
        [[fallthrough]];
    case Cause::Font:
        c.ascent = -1;
        [[fallthrough]];
    case Cause::ForeColor:
        dropGlyphs();
        c.placesValid = false;
        dropCells();
        break;
    case Cause::Size:
        c.device.reset();
        [[fallthrough]];
    case Cause::Border:
        c.placesValid = false;
        dropCells();
        break;
    case Cause::Text:
        c.placesValid = false;
        break;
    case Cause::BackColor:
    case Cause::BackStyle:
    case Cause::Under:
        dropCells();
        break;
    case Cause::Position:
        c.device.reset();
        // Cells that hold what shows through, or fall on the device pixels
        // by where the label lies.
        if (m_backStyle == Qt::TransparentMode || !device().whole)
            dropCells();
        break;
    }
}

void ClockLabel::dropCells() const
{
    // The pictures on the server go with the images they were sent from.
    m_caches.cells.clear();
    m_caches.under = QImage();
    m_caches.underPicture = 0;
    if (m_surface)
        m_surface->releaseAll();
}

bool ClockLabel::drawnPerCharacter(const QString &text)
{
    // Combining marks and surrogate pairs need the full text layout.
    // Below U+0300 there are no marks and no surrogates.
    for (const QChar c : text) {
        if (c.unicode() >= 0x0300 && (c.isSurrogate() || c.isMark()))
            return false;
    }
    return true;
}

int ClockLabel::ascent() const
{
    if (m_caches.ascent < 0)
        m_caches.ascent = static_cast<int>(std::lround(QFontMetricsF(font()).ascent()));
    return m_caches.ascent;
}

QRect ClockLabel::textArea() const
{
    const int inset = bordered() ? 1 : 0;
    return rect().adjusted(inset, inset, -inset, -inset);
}

const ClockLabel::Glyph &ClockLabel::newOrOtherGlyph(QChar c) const
{
    const char16_t code = c.unicode();
    if (code < m_caches.asciiGlyphs.size()) {
        std::unique_ptr<Glyph> &ascii = m_caches.asciiGlyphs[code];
        if (!ascii)
            ascii = std::make_unique<Glyph>(makeGlyph(c));
        return *ascii;
    }
    std::unordered_map<char16_t, Glyph> &glyphs = m_caches.glyphs;
    const auto found = glyphs.find(code);
    if (found != glyphs.end())
        return found->second;
    return glyphs.emplace(code, makeGlyph(c)).first->second;
}

ClockLabel::Glyph ClockLabel::makeGlyph(QChar c) const
{
    const QFontMetricsF metrics(font());
    const QString text(c);
    const QRect tight = metrics.boundingRect(text).toAlignedRect();
    const QRect ink = tight.adjusted(-kGlyphMargin, -kGlyphMargin, kGlyphMargin, kGlyphMargin);
    Glyph glyph;
    glyph.advance = static_cast<int>(std::lround(metrics.horizontalAdvance(text)));
    glyph.offset = ink.topLeft();
    const qreal ratio = device().ratio;
    glyph.image = QImage((QSizeF(ink.size()) * ratio).toSize().expandedTo({1, 1}),
                         QImage::Format_ARGB32_Premultiplied);
    glyph.image.setDevicePixelRatio(ratio);
    glyph.image.fill(Qt::transparent);
    QPainter painter(&glyph.image);
    painter.setFont(font());
    painter.setPen(m_fore);
    painter.drawText(QPointF(-ink.left(), -ink.top()), text);
    painter.end();
    measureInk(glyph);
    return glyph;
}

void ClockLabel::measureInk(Glyph &glyph)
{
    // The columns that hold ink, from the pixels drawn: the font's bounding
    // boxes are often wider than the ink.
    const QImage &image = glyph.image;
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    if (last < 0)
        return;
    const qreal ratio = image.devicePixelRatio();
    glyph.inkLeft = glyph.offset.x() + static_cast<int>(std::floor(first / ratio));
    glyph.inkRight = glyph.offset.x() + static_cast<int>(std::ceil((last + 1) / ratio));
}

ClockLabel::Cell &ClockLabel::cell(const QString &text, qsizetype i, int penX) const
{
    // A neighbour counts only where its ink reaches into the cell; the first
    // and the last cell are wider where ink reaches past the text.
    const Glyph *before = i > 0 ? &glyph(text.at(i - 1)) : nullptr;
    const Glyph *after = i + 1 < text.size() ? &glyph(text.at(i + 1)) : nullptr;
    if (before && before->inkRight <= before->advance)
        before = nullptr;
    if (after && after->inkLeft >= 0)
        after = nullptr;
    constexpr quint64 kNone = 0x10000;
    // What shows through a transparent label differs from place to place.
    const bool transparent = m_backStyle == Qt::TransparentMode;
    const DeviceGeometry &d = device();
    const int phase = transparent || d.period == 0 ? penX : (penX % d.period + d.period) % d.period;
    const CellKey key{quint64(text.at(i).unicode()) | (before ? text.at(i - 1).unicode() : kNone) << 17 |
                          (after ? text.at(i + 1).unicode() : kNone) << 34 | quint64(i == 0) << 51 |
                          quint64(i + 1 == text.size()) << 52,
                      phase};
    const auto found = m_caches.cells.find(key);
    if (found != m_caches.cells.end())
        return *found;
    // A day's times need a few hundred cells at most; a label showing other
    // texts starts again rather than growing.
    constexpr qsizetype kMaxCells = 400;
    if (m_caches.cells.size() >= kMaxCells)
        dropCells();

    // Blended once here, the cell is copied, not blended, at each tick. Its
    // device pixels are painted as a whole paint of the label paints them.
    const Glyph &g = glyph(text.at(i));
    const QRect span = cellSpan(text, i);
    const QRect area = textArea();
    const QRect target = toDevice(QRect(penX + span.left(), area.top(), span.width(), area.height()));
    QImage image;
    if (transparent) {
        image = under().copy(target);
    } else {
        image = QImage(target.size().expandedTo({1, 1}), QImage::Format_RGB32);
        image.fill(m_back);
    }
    QPainter painter(&image);
    painter.setTransform(deviceTransform(d.origin + target.topLeft()));
    // In text order, as a whole text is drawn.
    const int baseline = area.top() + ascent();
    if (before)
        drawGlyph(painter, *before, QPoint(penX - before->advance, baseline) + before->offset);
    drawGlyph(painter, g, QPoint(penX, baseline) + g.offset);
    if (after)
        drawGlyph(painter, *after, QPoint(penX + g.advance, baseline) + after->offset);
    painter.end();
    // For a paint through Qt, at a whole ratio.
    image.setDevicePixelRatio(d.ratio);
    return *m_caches.cells.insert(key, Cell{std::move(image)});
}

QRect ClockLabel::cellSpan(const QString &text, qsizetype i) const
{
    // The first and the last cell also take the ink beyond the text's ends.
    const Glyph &g = glyph(text.at(i));
    const int left = i == 0 ? std::min(0, g.inkLeft) : 0;
    const int right = i + 1 == text.size() ? std::max(g.advance, g.inkRight) : g.advance;
    return QRect(left, 0, right - left, 1);
}

bool ClockLabel::drawnInCells(const QString &text) const
{
    if (!drawnPerCharacter(text))
        return false;
    // Each character's ink stays within its own cell and its neighbours'.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Glyph &g = glyph(text.at(i));
        const int before = i > 0 ? glyph(text.at(i - 1)).advance : -g.inkLeft;
        const int after = i + 1 < text.size() ? glyph(text.at(i + 1)).advance : g.inkRight;
        if (g.advance <= 0 || g.inkLeft < -before || g.inkRight > g.advance + after)
            return false;
    }
    return true;
}

ClockLabel::Places ClockLabel::layOut(const QString &text, bool inCells) const
{
    Places placed;
    const QRect area = textArea();
    int width = 0;
    for (const QChar c : text) {
        placed.append({width, QRect()});
        width += glyph(c).advance;
    }
    const int start = area.left() + (area.width() - width) / 2;
    for (qsizetype i = 0; i < placed.size(); ++i) {
        Place &p = placed[i];
        const Glyph &g = glyph(text.at(i));
        p.penX += start;
        const QRect span = inCells ? cellSpan(text, i) : QRect();
        p.rect = inCells ? QRect(p.penX + span.left(), area.top(), span.width(), area.height())
                         : QRect(QPoint(p.penX, area.top() + ascent()) + g.offset,
                                 g.image.deviceIndependentSize().toSize());
    }
    return placed;
}

const ClockLabel::Places &ClockLabel::places() const
{
    Caches &c = m_caches;
    if (!c.placesValid) {
        c.inCells = drawnInCells(m_text);
        const Places placed = layOut(m_text, c.inCells);
        c.places = placed; // copied, as in setText
        c.placesValid = true;
    }
    return c.places;
}

void ClockLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    paintLook(painter, event->rect());
}

void ClockLabel::paintLook(QPainter &painter, const QRect &clip) const
{
    const QRect area = textArea();
    const bool perCharacter = drawnPerCharacter(m_text);
    static const Places kNoPlaces;
    const Places &placed = perCharacter ? places() : kNoPlaces;

    // Cells are painted here on an opaque background only (a transparent
    // label's cells are made for the server, over what it showed then), and
    // at a whole device pixel ratio, where a cell put at a logical pixel
    // falls on whole device pixels.
    const bool paintCells = m_caches.inCells && m_backStyle == Qt::OpaqueMode && device().whole;
    // A tick's change lies within the text's cells, which paint every pixel
    // of it: no background, no border.
    const bool coveredByCells = perCharacter && paintCells && !placed.isEmpty() &&
                                (QRect(QPoint(placed.front().rect.left(), area.top()),
                                       QPoint(placed.back().rect.right(), area.bottom())) &
                                 area)
                                    .contains(clip);
    if (!coveredByCells) {
        if (m_backStyle == Qt::OpaqueMode)
            painter.fillRect(clip, m_back);
        if (bordered()) {
            // Four filled lines are far cheaper than a stroked rectangle.
            const QRect r = rect();
            for (const QRect &line : {QRect(r.left(), r.top(), r.width(), 1), QRect(r.left(), r.bottom(), r.width(), 1),
                                      QRect(r.left(), r.top(), 1, r.height()), QRect(r.right(), r.top(), 1, r.height())}) {
                if (const QRect part = line & clip; !part.isEmpty())
                    painter.fillRect(part, Qt::black);
            }
        }
    }
    if (!perCharacter) {
        painter.setClipRect(area & clip);
        painter.setPen(m_fore);
        painter.setFont(font());
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, m_text);
        return;
    }
    // The text stays inside the border.
    // (A transparent label's places are cells, which say nothing of its ink.)
    if (!paintCells || std::any_of(placed.cbegin(), placed.cend(), [&](const Place &p) {
            return p.rect.intersects(clip) && !area.contains(p.rect);
        }))
        painter.setClipRect(area & clip);
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        const Place &p = placed[i];
        if (paintCells) {
            if (p.rect.intersects(clip))
                painter.drawImage(p.rect.topLeft(), cell(m_text, i, p.penX).image);
            continue;
        }
        // A glyph's ink can reach into the cells on either side of its own.
        const Glyph &g = glyph(m_text.at(i));
        const QPoint at = QPoint(p.penX, area.top() + ascent()) + g.offset;
        // With a pixel to spare for the image's corner rounded to a device
        // pixel.
        if (QRectF(QPointF(at), g.image.deviceIndependentSize()).toAlignedRect().adjusted(-1, -1, 1, 1).intersects(clip))
            drawGlyph(painter, g, at);
    }
}

void ClockLabel::drawGlyph(QPainter &painter, const Glyph &glyph, QPoint at)
{
    // Where the painter scales by the glyph's own ratio (a cell in device
    // pixels), its pixels land one to one on device pixels: the
    // scaling draw leaves what the image put down whole at its corner rounded
    // leaves, without that draw's work per pixel.
    const QTransform scaled = painter.transform();
    const qreal ratio = glyph.image.devicePixelRatio();
    if (scaled.type() != QTransform::TxScale || scaled.m11() != ratio || scaled.m22() != ratio) {
        painter.drawImage(at, glyph.image);
        return;
    }
    const QPointF corner = scaled.map(QPointF(at));
    painter.setTransform(QTransform());
    painter.drawImage(QRectF(QPointF(std::floor(corner.x() + 0.5), std::floor(corner.y() + 0.5)), glyph.image.size()),
                      glyph.image, QRectF(glyph.image.rect()));
    painter.setTransform(scaled);
}

void ClockLabel::drawOnServer(const QRect &clip)
{
    const Places &placed = places();
    if (!m_caches.inCells || placed.isEmpty())
        return; // the surface is about to hide
    const QRect area = textArea();
    const QRect cellsRow =
        QRect(QPoint(placed.front().rect.left(), area.top()), QPoint(placed.back().rect.right(), area.bottom())) &
        area;
    // What the cells leave: the background or what shows through, and the
    // border.
    if (!cellsRow.contains(clip)) {
        const bool whole = device().whole;
        const bool transparent = m_backStyle == Qt::TransparentMode;
        if ((transparent || !whole) && !m_caches.underPicture)
            m_caches.underPicture = m_surface->upload(under());
        for (const QRect &part : QRegion(clip) - cellsRow) {
            const QRect target = toDevice(part);
            if (transparent)
                m_surface->copy(m_caches.underPicture, target, target.topLeft());
            else
                m_surface->fill(target, m_back);
        }
        if (bordered()) {
            const QRect r = rect();
            for (const QRect &line : {QRect(r.left(), r.top(), r.width(), 1), QRect(r.left(), r.bottom(), r.width(), 1),
                                      QRect(r.left(), r.top(), 1, r.height()), QRect(r.right(), r.top(), 1, r.height())}) {
                if (const QRect part = line & clip; !part.isEmpty())
                    m_surface->fill(toDevice(part), Qt::black);
            }
        }
        // At a ratio such as 1.5 the surface, its corner and its size each
        // rounded, can reach a device pixel past what the label's paint
        // covers: the parent's paint shows there.
        if (!whole) {
            for (const QRect &edge : QRegion(QRect(QPoint(), deviceRect().size())) - toDevice(rect()))
                m_surface->copy(m_caches.underPicture, edge, edge.topLeft());
        }
    }
    const QRect deviceClip = toDevice(clip & area);
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        const QRect &logical = placed[i].rect;
        // Cells are as high as the text area: the columns decide.
        if (logical.right() < clip.left() || logical.left() > clip.right())
            continue;
        const QRect target = toDevice(logical);
        const QRect part = target & deviceClip;
        if (part.isEmpty())
            continue;
        Cell &c = cell(m_text, i, placed[i].penX);
        if (!c.picture)
            c.picture = m_surface->upload(c.image);
        m_surface->copy(c.picture, part.translated(-target.topLeft()), part.topLeft());
    }
}
