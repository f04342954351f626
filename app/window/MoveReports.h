#pragma once

#include <QPoint>

#include <vector>

// Tells the window manager's own moves of the clock window from the reports
// of the program's moves, which come late, out of order or more than once.
//
// The rule: the positions the program asked for since the last settled
// report are its own. A report of the latest of them settles them: from then
// on only that position is its own. A report of any other position is a move
// the window manager made on its own; the window is then there, and that
// position becomes the only one known.
class MoveReports {
public:
    // The program asked the window manager for this position.
    void requested(QPoint pos);

    // True when the reported position is the window manager's own move.
    [[nodiscard]] bool isWindowManagerMove(QPoint reported);

private:
    // Older requests are dropped past this many unsettled ones: a window
    // manager that reports nothing must not make the list grow for ever.
    static constexpr size_t kMaxUnsettled = 256;

    std::vector<QPoint> m_own;
};
