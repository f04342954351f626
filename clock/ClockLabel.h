#pragma once

#include "platform/surface/ServerSurface.h"
#include "settings/ClockView.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QTransform>
#include <QVarLengthArray>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>

// A label of the clock face: centred text, an opaque or transparent
// background and an optional one-pixel border. Setting the text it already
// shows costs nothing; a new text repaints only the characters that changed.
// Characters are drawn from images rendered once per font and colour, so a
// tick lays out and shapes no text. Where the X server can, the cells of the
// text are kept on the server and a tick copies the changed ones there, past
// Qt's repaint and backing store; a transparent label's cells hold what the
// parent paints under them, made again when that changes.
class ClockLabel final : public QWidget, public LabelLook {
    Q_OBJECT
public:
    explicit ClockLabel(QWidget *parent);

    [[nodiscard]] const QString &text() const { return m_text; }
    void setText(const QString &text);

    [[nodiscard]] QColor backColor() const override { return m_back; }
    void setBackColor(const QColor &color) override;
    [[nodiscard]] QColor foreColor() const override { return m_fore; }
    void setForeColor(const QColor &color) override;

    [[nodiscard]] LabelFont labelFont() const override { return m_labelFont; }
    void setLabelFont(const LabelFont &font) override;

    [[nodiscard]] Qt::BGMode backStyle() const { return m_backStyle; }
    void setBackStyle(Qt::BGMode style) override;
    // NoFrame, or any other shape for a one-pixel border.
    [[nodiscard]] QFrame::Shape borderStyle() const { return m_borderStyle; }
    void setBorderStyle(QFrame::Shape style) override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Glyph {
        QImage image;   // the character in the text colour on transparency
        QPoint offset;  // of the image from the pen position on the baseline
        int advance = 0;
        int inkLeft = 0;  // the ink's extent from the pen position, [inkLeft, inkRight)
        int inkRight = 0;
    };
    // Where each character of the shown text is drawn: the pen position and
    // the rectangle its paint covers.
    struct Place {
        int penX = 0;
        QRect rect;
    };
    using Places = QVarLengthArray<Place, 16>;
    // A cell's characters, and the pen position it is made for: on a
    // transparent label the position itself, else its phase on the device
    // pixels (none at a whole ratio).
    struct CellKey {
        quint64 characters = 0;
        int penX = 0;
        friend bool operator==(const CellKey &, const CellKey &) = default;
        friend size_t qHash(const CellKey &key, size_t seed = 0) { return qHashMulti(seed, key.characters, key.penX); }
    };
    struct Cell {
        QImage image; // in device pixels
        ServerSurface::Picture picture = 0; // the image on the server, once sent
    };
    // How the label's logical pixels fall on the window's device pixels.
    struct DeviceGeometry {
        qreal ratio = 1;
        bool whole = true; // a whole ratio: a logical pixel is a square of device pixels
        int period = 1;    // logical pixels after which the device pixels fall alike again; 0 for none
        QPoint at;         // the label's place in the window, logical
        QPoint origin;     // the label's top left device pixel in the window
        QPointF shift;     // of the label's paint from origin, under a device pixel
    };
    // What a change makes stale, told to invalidate().
    enum class Cause { Text, Font, ForeColor, BackColor, BackStyle, Border, Size, Position, Under, Screen };
    // What the label keeps between paints. Each member says what it is made
    // of; invalidate() is the one place that drops each for what changed.
    struct Caches {
        // The font.
        int ascent = -1;
        // The font, the text colour and the device ratio. The glyphs drawn so
        // far: ASCII ones (every character of a time) by index, for the many
        // look-ups of each tick, the others by hash. A node map, because a
        // glyph is used while its neighbours' are made: its reference must
        // outlive the inserts.
        std::array<std::unique_ptr<Glyph>, 128> asciiGlyphs;
        std::unordered_map<char16_t, Glyph> glyphs;
        // The glyphs, the background colour and style, the text area, the
        // device geometry and, on a transparent label, under. A character's
        // cell, its advance wide and the text area high, with the character
        // and the ink its neighbours reach into it already blended onto the
        // background or onto what shows through it there.
        QHash<CellKey, Cell> cells;
        // The parent's paint, the size and the device geometry: what the
        // parent paints under the label (renderUnder()), kept while in use,
        // and on the server, once sent.
        QImage under;
        ServerSurface::Picture underPicture = 0;
        // The text, the glyphs and the text area: the places of the text, and
        // whether it is drawn from cells.
        Places places;
        bool placesValid = false;
        bool inCells = false;
        // The size, the place in the window and the screen.
        std::optional<DeviceGeometry> device;
    };

    // Inline for the drawn ASCII glyphs: a tick looks up some fifty.
    [[nodiscard]] const Glyph &glyph(QChar c) const
    {
        const char16_t code = c.unicode();
        if (code < m_caches.asciiGlyphs.size() && m_caches.asciiGlyphs[code])
            return *m_caches.asciiGlyphs[code];
        return newOrOtherGlyph(c);
    }
    [[nodiscard]] const Glyph &newOrOtherGlyph(QChar c) const;
    [[nodiscard]] Glyph makeGlyph(QChar c) const;
    static void measureInk(Glyph &glyph);
    // Character i's cell at pen position penX.
    [[nodiscard]] Cell &cell(const QString &text, qsizetype i, int penX) const;
    [[nodiscard]] const DeviceGeometry &device() const;
    // The device pixels of the label's surface that a logical point or
    // rectangle of the label falls on, rounded as Qt's paint rounds them.
    [[nodiscard]] QPoint toDevice(QPoint logical) const;
    [[nodiscard]] QRect toDevice(const QRect &logical) const;
    // The label's rectangle in the window's device pixels, and the transform
    // of its paint into them with origin at (0, 0).
    [[nodiscard]] QRect deviceRect() const;
    [[nodiscard]] QTransform deviceTransform(QPoint origin) const;
    // What the parent paints under the label, in the device pixels of
    // deviceRect().
    [[nodiscard]] QImage renderUnder() const;
    [[nodiscard]] const QImage &under() const;
    // Drops the cells when what shows through has changed.
    void checkUnder();
    // The horizontal extent of character i's cell from its pen position.
    [[nodiscard]] QRect cellSpan(const QString &text, qsizetype i) const;
    // inCells: drawnInCells(text), which the caller has already found.
    [[nodiscard]] Places layOut(const QString &text, bool inCells) const;
    [[nodiscard]] const Places &places() const;
    [[nodiscard]] bool drawnInCells(const QString &text) const;
    [[nodiscard]] QRect textArea() const;
    [[nodiscard]] bool bordered() const { return m_borderStyle != QFrame::NoFrame; }
    [[nodiscard]] static bool drawnPerCharacter(const QString &text);
    [[nodiscard]] int ascent() const;
    void invalidate(Cause cause) const;
    void dropCells() const;
    // Everything is drawn again.
    void refresh();
    // Shows the server surface while the text is drawn in cells, else hides it.
    void updateSurface();
    void drawOnServer(const QRect &clip);
    void paintLook(QPainter &painter, const QRect &clip) const;
    // The glyph's image put down at `at` as the painter's transform places it.
    static void drawGlyph(QPainter &painter, const Glyph &glyph, QPoint at);

    QString m_text;
    QColor m_back{Qt::black};
    QColor m_fore{Qt::black};
    LabelFont m_labelFont;
    Qt::BGMode m_backStyle = Qt::OpaqueMode;
    QFrame::Shape m_borderStyle = QFrame::Box;
    mutable Caches m_caches;
    bool m_underCheckPending = false;   // checkUnder() is queued
    ServerSurface *m_surface = nullptr; // a child, once made
    bool m_serverless = false;          // the desktop has no server to draw on
};
