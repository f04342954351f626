#pragma once

#include "settings/Twips.h"

#include <QColor>
#include <QFrame>
#include <QList>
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
    [[nodiscard]] virtual QColor labelBackColor(LabelId label) const = 0;
    virtual void setLabelBackColor(LabelId label, const QColor &color) = 0;
    [[nodiscard]] virtual QColor labelForeColor(LabelId label) const = 0;
    virtual void setLabelForeColor(LabelId label, const QColor &color) = 0;
    [[nodiscard]] virtual LabelFont labelFont(LabelId label) const = 0;
    virtual void setLabelFont(LabelId label, const LabelFont &font) = 0;
    // Transparent or opaque; no border (NoFrame) or a single line (Box).
    virtual void setLabelBackStyle(LabelId label, Qt::BGMode style) = 0;
    virtual void setLabelBorderStyle(LabelId label, QFrame::Shape style) = 0;

    // The check mark of the always-on-top menu item.
    [[nodiscard]] virtual bool topmostChecked() const = 0;
    virtual void setTopmostChecked(bool checked) = 0;

    // Shows the background picture, which may come later; the latest call
    // wins. The empty path clears it; a file that cannot be loaded leaves the
    // window without a picture.
    virtual void setPicture(const QString &path) = 0;

    // The bounding rectangle of all screens, in pixels.
    [[nodiscard]] virtual QRect desktopRect() const = 0;
    // Each screen's geometry, in pixels.
    [[nodiscard]] virtual QList<QRect> screenRects() const = 0;

    // Sets the window's position and size (pixels) and shows it, topmost or
    // not, with its top-left corner at shownAt: where the position is kept
    // but cannot be shown, leftTwips and topTwips still give the position.
    virtual void place(const QRect &pixels, QPoint shownAt, bool topmost) = 0;
};
