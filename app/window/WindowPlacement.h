#pragma once

#include "app/window/ForeignSizes.h"
#include "app/window/FramePlacement.h"
#include "app/window/MoveReports.h"
#include "settings/Twips.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <functional>

class QWidget;

// The clock window's place and size, as the program keeps them, and their
// negotiation with the window manager: the first map, reports of the
// program's own moves told from the window manager's, its frame put at the
// asked place, sizes the window did not ask for, and the user's moves
// through the window manager, stored once the window has rested.
class WindowPlacement final : public QObject {
    Q_OBJECT
public:
    // A move the user made through the window manager is stored once the
    // window has rested this long where it was put.
    static constexpr int kMoveRestMs = 500;
    // The window manager's own placement follows the first map within this
    // time: a move of its own then is the user's only during a drag.
    static constexpr qint64 kPlacementMs = 500;

    // The window's kept place: its position in twips, as the settings store
    // it, and in pixels, where the program puts the window. The two differ
    // (shownElsewhere) while a stored position is shown elsewhere, on the
    // screen, until the user moves the window.
    struct Place {
        Twips left;
        Twips top;
        QPoint position;
        bool shownElsewhere = false;
    };

    // The window starts at the size given; saveSettings stores the settings
    // when the user's move through the window manager has rested.
    WindowPlacement(QWidget &window, Twips width, Twips height, std::function<void()> saveSettings);

    [[nodiscard]] Twips left() const { return m_place.left; }
    [[nodiscard]] Twips top() const { return m_place.top; }
    [[nodiscard]] Twips width() const { return m_width; }
    [[nodiscard]] Twips height() const { return m_height; }
    // Each asks for the window's new geometry at once.
    void setLeft(Twips left);
    void setTop(Twips top);
    void setWidth(Twips width);
    void setHeight(Twips height);

    // The stored geometry in pixels, shown with its top-left corner at
    // shownAt; the window is made and shown there the first time.
    void place(const QRect &pixels, QPoint shownAt, bool topmost);
    // Asks for the window's own position and size, and for nothing else.
    void requestGeometry();

    [[nodiscard]] const Place &kept() const { return m_place; }
    // The place becomes this one again, and is asked for.
    void restore(const Place &place);
    // The window moves by delta pixels from where it shows.
    void moveBy(QPoint delta);

    // What the window system reported, from the window's own events.
    void moved(QPoint reported);
    // The window's size changed: read from the window, since a resize event
    // can carry a size older than the window's (icewm, now and then).
    void resized();
    // A maximise or full-screen state the window manager set anyway is
    // taken back; the size hints keep the size.
    void stateChanged();

protected:
    // Watches the native window for its first map.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] QSize ownSize() const;
    [[nodiscard]] qint64 steadyNow() const { return m_steadyClock.elapsed(); }
    // The window is mapped for the first time.
    void firstMapped();
    // A position the window system reported: the window manager's own move,
    // a report of a program's move, or its frame put at the asked place.
    // True when it was the window manager's own move, now the window's place.
    bool takeReportedPosition(QPoint reported);
    // True when the report shows the window beside the asked place by the
    // frame's extents: the window manager put its frame there. The window is
    // then asked for again.
    bool askAgainIfFramed(QPoint reported);
    // A size given by another program or the window manager is taken back.
    void takeBackOwnSize(QSize reported);
    // A move of the window manager's own, reported now, was made by the user.
    [[nodiscard]] bool userMadeMove() const;
    // A move the user made through the window manager is stored once the
    // window has rested there, where the window system has it there too.
    void storeRestingMove();
    // The stored position becomes the one the window shows at.
    void adoptShownPosition();

    QWidget &m_window;
    std::function<void()> m_saveSettings;
    Place m_place;
    Twips m_width;
    Twips m_height;
    bool m_nativeReady = false;
    bool m_mapped = false;
    // Qt reports a requested geometry to the window at once, before the
    // window manager has seen the request: that is no report of where it is.
    bool m_requesting = false;
    // The window manager puts the window where it likes (sway): a place it
    // reports is never the user's.
    bool m_windowManagerPlaces = false;
    MoveReports m_moves;
    FramePlacement m_framePlacement;
    ForeignSizes m_foreignSizes;
    // Runs from the window manager's latest move until the window has rested.
    QTimer m_restingMove;
    QElapsedTimer m_steadyClock;
    qint64 m_mappedAt = 0;
};
