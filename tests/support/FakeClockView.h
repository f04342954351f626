#pragma once

#include "settings/ClockView.h"
#include "settings/ScreenFit.h"

#include <QColor>
#include <QFrame>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <optional>
#include <vector>

// A clock window that only remembers what it is told. Its starting state is
// the designed size at the top-left corner; everything else is zero or empty.
class FakeClockView final : public ClockView {
public:
    // A label that remembers its look; a style is unset until it is set.
    class Label final : public LabelLook {
    public:
        Label() = default;
        Label(QColor back, QColor fore, LabelFont font, std::optional<Qt::BGMode> backStyle,
              std::optional<QFrame::Shape> borderStyle)
            : back(back), fore(fore), font(std::move(font)), backStyle(backStyle), borderStyle(borderStyle)
        {
        }

        QColor back;
        QColor fore;
        LabelFont font;
        std::optional<Qt::BGMode> backStyle;
        std::optional<QFrame::Shape> borderStyle;

        [[nodiscard]] QColor backColor() const override { return back; }
        void setBackColor(const QColor &color) override { back = color; }
        [[nodiscard]] QColor foreColor() const override { return fore; }
        void setForeColor(const QColor &color) override { fore = color; }
        [[nodiscard]] LabelFont labelFont() const override { return font; }
        void setLabelFont(const LabelFont &labelFont) override { font = labelFont; }
        void setBackStyle(Qt::BGMode style) override { backStyle = style; }
        void setBorderStyle(QFrame::Shape style) override { borderStyle = style; }
    };

    struct Placement {
        QRect pixels;
        bool topmost = false;
        friend bool operator==(const Placement &, const Placement &) = default;
    };

    static constexpr double kDesignedWidthTwips = 4125;
    static constexpr double kDesignedHeightTwips = 1740;

    // Counts of twips, as the tests set and read them. place() updates them
    // as a real window would.
    double left = 0;
    double top = 0;
    double width = kDesignedWidthTwips;
    double height = kDesignedHeightTwips;
    QColor formBackColor;
    std::array<Label, 2> labels{};
    bool topmostCheck = false;

    // Whether a picture that is not empty loads.
    bool pictureLoads = true;
    // The picture shown; empty for none.
    QString picture;
    // Every path given to setPicture(), in order.
    QStringList pictureRequests;

    QRect desktop{0, 0, 1920, 1080};
    // The screens; none stands for one screen that is the desktop.
    QList<QRect> screens;
    // Where each call of place() showed the window, in order.
    std::vector<QPoint> shownAt;
    // Every call of place(), in order.
    std::vector<Placement> placements;
    // Whether the window is in the topmost group, as the last place() left it.
    bool onTop = false;

    [[nodiscard]] Label &label(LabelId id) override;
    [[nodiscard]] const Label &label(LabelId id) const override;

    [[nodiscard]] Twips leftTwips() const override { return Twips(left); }
    [[nodiscard]] Twips topTwips() const override { return Twips(top); }
    [[nodiscard]] Twips widthTwips() const override { return Twips(width); }
    [[nodiscard]] Twips heightTwips() const override { return Twips(height); }
    void setWidthTwips(Twips twips) override { width = twips.count(); }
    void setHeightTwips(Twips twips) override { height = twips.count(); }

    [[nodiscard]] QColor backColor() const override { return formBackColor; }
    void setBackColor(const QColor &color) override { formBackColor = color; }

    [[nodiscard]] bool topmostChecked() const override { return topmostCheck; }
    void setTopmostChecked(bool checked) override { topmostCheck = checked; }

    void setPicture(const QString &path) override;

    [[nodiscard]] ScreenLayout screenLayout() const { return {desktop, screens.isEmpty() ? QList{desktop} : screens}; }
    void place(const QRect &pixels, QPoint shown, bool topmost) override;
};
