#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// The screens a window can show on, in pixels.
struct ScreenLayout {
    QRect desktop;        // the bounding rectangle of all screens
    QList<QRect> screens; // each screen's geometry
};

// Where a window asked for at `window` shows on a desktop of several screens
// of different sizes. A window that lies within the screens' bounding
// rectangle but on no single screen moves to the nearest position that lies
// wholly on the screen it overlaps most (overlapping none: on the nearest
// screen). Anything else stays where it is asked for, so one screen, or a
// window reaching out of the bounding rectangle, behaves as without screens.
[[nodiscard]] QPoint fittedOnScreens(const QRect &window, const QList<QRect> &screens);
