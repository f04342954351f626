#pragma once

#include "settings/Twips.h"

#include <QColor>
#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QString>

// The part of the clock window that the settings save and apply. The window
// implements it; the settings code knows nothing else of the window.
enum class LabelId { Time, Weekday }; // Label1, Label2

struct LabelFont {
    QString name;
    double size = 0; // points
    bool bold = false;
    bool italic = false;

    friend bool operator==(const LabelFont &, const LabelFont &) = default;
};

// The look of one label of the face, which the settings save and apply.
class LabelLook {
public:
    virtual ~LabelLook() = default;

    [[nodiscard]] virtual QColor backColor() const = 0;
    virtual void setBackColor(const QColor &color) = 0;
    [[nodiscard]] virtual QColor foreColor() const = 0;
    virtual void setForeColor(const QColor &color) = 0;
    // The font as stored: the name is kept even where another font renders it.
    [[nodiscard]] virtual LabelFont labelFont() const = 0;
    virtual void setLabelFont(const LabelFont &font) = 0;
    // Transparent or opaque; no border (NoFrame) or a single line (Box).
    virtual void setBackStyle(Qt::BGMode style) = 0;
    virtual void setBorderStyle(QFrame::Shape style) = 0;
};

class ClockView {
public:
    virtual ~ClockView() = default;

    // The outer window in twips.
    [[nodiscard]] virtual Twips leftTwips() const = 0;
    [[nodiscard]] virtual Twips topTwips() const = 0;
    [[nodiscard]] virtual Twips widthTwips() const = 0;
    [[nodiscard]] virtual Twips heightTwips() const = 0;
    virtual void setWidthTwips(Twips width) = 0;
    virtual void setHeightTwips(Twips height) = 0;

    [[nodiscard]] virtual QColor backColor() const = 0;
    virtual void setBackColor(const QColor &color) = 0;
    [[nodiscard]] virtual LabelLook &label(LabelId label) = 0;
    [[nodiscard]] virtual const LabelLook &label(LabelId label) const = 0;

    // The check mark of the always-on-top menu item.
    [[nodiscard]] virtual bool topmostChecked() const = 0;
    virtual void setTopmostChecked(bool checked) = 0;

    // Shows the background picture, which may come later; the latest call
    // wins. The empty path clears it; a file that cannot be loaded leaves the
    // window without a picture.
    virtual void setPicture(const QString &path) = 0;

    // Sets the window's position and size (pixels) and shows it, topmost or
    // not, with its top-left corner at shownAt: where the position is kept
    // but cannot be shown, leftTwips and topTwips still give the position.
    virtual void place(const QRect &pixels, QPoint shownAt, bool topmost) = 0;
};
