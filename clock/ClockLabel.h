#pragma once

#include "settings/ClockView.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVarLengthArray>
#include <QWidget>

// A label of the clock face: centred text, an opaque or transparent
// background and an optional one-pixel border. Setting the text it already
// shows costs nothing; a new text repaints only the characters that changed.
// Characters are drawn from images rendered once per font and colour, so a
// tick lays out and shapes no text.
class ClockLabel final : public QWidget {
    Q_OBJECT
public:
    explicit ClockLabel(QWidget *parent);

    [[nodiscard]] const QString &text() const { return m_text; }
    void setText(const QString &text);

    [[nodiscard]] quint32 backColor() const { return m_backColor; }
    void setBackColor(quint32 color);
    [[nodiscard]] quint32 foreColor() const { return m_foreColor; }
    void setForeColor(quint32 color);

    // The font as stored: the name is kept even where another font renders it.
    [[nodiscard]] const LabelFont &labelFont() const { return m_labelFont; }
    void setLabelFont(const LabelFont &font);

    [[nodiscard]] int backStyle() const { return m_backStyle; }
    void setBackStyle(int style);
    [[nodiscard]] int borderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Glyph {
        QImage image;   // the character in the text colour on transparency
        QPoint offset;  // of the image from the pen position on the baseline
        int advance = 0;
    };
    using Positions = QVarLengthArray<int, 16>;

    [[nodiscard]] const Glyph &glyph(QChar c) const;
    [[nodiscard]] Positions penPositions(const QString &text) const;
    [[nodiscard]] QRect glyphRect(QChar c, int penX) const;
    [[nodiscard]] QRect textArea() const;
    [[nodiscard]] static bool drawnPerCharacter(const QString &text);
    [[nodiscard]] int ascent() const;
    void invalidateGlyphs();

    QString m_text;
    quint32 m_backColor = 0;
    quint32 m_foreColor = 0;
    QColor m_back;
    QColor m_fore;
    LabelFont m_labelFont;
    int m_backStyle = 1;
    int m_borderStyle = 1;
    mutable int m_ascent = -1; // measured when first needed: not for a font replaced at start-up
    mutable QHash<char16_t, Glyph> m_glyphs;
};
