#pragma once

#include <QMargins>
#include <QPoint>

// Where to ask for the window so that the window itself, not a frame around
// it, stands at the wanted place.
//
// Most window managers put the window at the asked place (they honour its
// static gravity). Some put their frame there: i3 when it first maps a
// floating window, weston around every X window. The window then stands the
// frame's left and top extents further on; weston reports none, and its
// offset is known ahead. Such a report is told from a move
// of the window manager's own by that offset; the window is asked for again,
// and, should the window manager frame that request too, asked for that far
// up and to the left from then on.
class FramePlacement {
public:
    // The window manager is known to put its frame, with the window this far
    // into it, at the asked place (weston): asked for that far up and to the
    // left from the start. Such a window manager's reports of where the
    // window stands are no places on the screen.
    void frameKnownAhead(QPoint offset)
    {
        m_shift = offset;
        m_knownAhead = !offset.isNull();
    }

    // A report of where the window stands tells its place on the screen.
    [[nodiscard]] bool reportsTellPlace() const { return !m_knownAhead; }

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
    bool m_knownAhead = false;
};
