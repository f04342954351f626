#pragma once

#include "platform/surface/ServerSurface.h"
#include "settings/ClockView.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTransform>
#include <QVarLengthArray>
#include <QWidget>

#include <array>
#include <memory>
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
    // A cell's characters, and on a transparent label its pen position.
    struct CellKey {
        quint64 characters = 0;
        int penX = 0;
        friend bool operator==(const CellKey &, const CellKey &) = default;
        friend size_t qHash(const CellKey &key, size_t seed = 0) { return qHashMulti(seed, key.characters, key.penX); }
    };
    struct Cell {
        QImage image;
        ServerSurface::Picture picture = 0; // the image on the server, once sent
    };

    // Inline for the drawn ASCII glyphs: a tick looks up some fifty.
    [[nodiscard]] const Glyph &glyph(QChar c) const
    {
        const char16_t code = c.unicode();
        if (code < m_asciiGlyphs.size() && m_asciiGlyphs[code])
            return *m_asciiGlyphs[code];
        return newOrOtherGlyph(c);
    }
    [[nodiscard]] const Glyph &newOrOtherGlyph(QChar c) const;
    [[nodiscard]] Glyph makeGlyph(QChar c) const;
    static void measureInk(Glyph &glyph);
    // Character i's cell at pen position penX.
    [[nodiscard]] Cell &cell(const QString &text, qsizetype i, int penX) const;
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
    // Whether cells can be used: their edges fall on device pixels.
    [[nodiscard]] bool wholePixelRatio() const;
    [[nodiscard]] int ascent() const;
    void invalidateGlyphs();
    void invalidateLayout();
    void clearCells() const;
    // Everything is drawn again.
    void refresh();
    // Shows the server surface while the text is drawn in cells, else hides it.
    void updateSurface();
    void drawOnServer(const QRect &clip);
    // At a ratio that is not whole: the part painted here and sent.
    void drawStrip(const QRect &clip);
    void paintLook(QPainter &painter, const QRect &clip) const;

    QString m_text;
    QColor m_back{Qt::black};
    QColor m_fore{Qt::black};
    LabelFont m_labelFont;
    Qt::BGMode m_backStyle = Qt::OpaqueMode;
    QFrame::Shape m_borderStyle = QFrame::Box;
    mutable int m_ascent = -1; // measured when first needed: not for a font replaced at start-up
    // The glyphs drawn so far: ASCII ones (every character of a time) by
    // index, for the many look-ups of each tick, the others by hash. A node
    // map, because a glyph is used while its neighbours' are made: its
    // reference must outlive the inserts.
    mutable std::array<std::unique_ptr<Glyph>, 128> m_asciiGlyphs;
    mutable std::unordered_map<char16_t, Glyph> m_glyphs;
    // A character's cell, its advance wide and the text area high, with the
    // character and the ink its neighbours reach into it already blended onto
    // the background, or, on a transparent label, onto what shows through it
    // there.
    mutable QHash<CellKey, Cell> m_cells;
    mutable QImage m_under;                             // renderUnder(), kept while in use
    mutable ServerSurface::Picture m_underPicture = 0;  // m_under on the server, once sent
    bool m_underCheckPending = false;                   // checkUnder() is queued
    mutable Places m_places; // of m_text, while m_placesValid
    mutable bool m_placesValid = false;
    mutable bool m_inCells = false; // m_text is drawn from cells
    ServerSurface *m_surface = nullptr; // a child, once made
    bool m_serverless = false;          // the desktop has no server to draw on
};
