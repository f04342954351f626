#pragma once

#include <QMargins>
#include <QPoint>

// Where to ask for the window so that the window itself, not a frame around
// it, stands at the wanted place.
//
// Most window managers put the window at the asked place (they honour its
// static gravity). Some put their frame there: i3 when it first maps a
// floating window. The window then stands the frame's left and top extents
// further on. Such a report is told from a move of the window manager's own
// by that offset; the window is asked for again, and, should the window
// manager frame that request too, asked for that far up and to the left
// from then on.
class FramePlacement {
public:
    // The place to ask for.
    [[nodiscard]] QPoint request(QPoint wanted) const { return wanted - m_shift; }

    // The window stands at `reported` although it was asked for at
    // request(wanted); frame holds the extents the window manager reports.
    // True when the window manager put its frame at the asked place: the
    // window is then to be asked for again, at request(wanted).
    [[nodiscard]] bool framedAtAskedPlace(QPoint wanted, QPoint reported, QMargins frame);

private:
    QPoint m_shift;
    bool m_framedBefore = false;
};
