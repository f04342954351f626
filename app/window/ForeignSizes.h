#pragma once

#include <QSize>
#include <QtGlobal>

#include <optional>

// Decides what becomes of a size the window did not ask for (another
// program's resize, the window manager's own): it is taken back every time,
// also when the same size is given again, unless the window manager gives
// that size back at once (within kAtOnceMs) after each of kInsistRounds
// take-backs in a row. That window manager wins: the size is left alone
// rather than fought over. Times are milliseconds of a steady clock.
class ForeignSizes {
public:
    static constexpr qint64 kAtOnceMs = 250;
    static constexpr int kInsistRounds = 3;

    enum class Verdict {
        TakeBack, // ask for the own size again
        Leave,    // a size given up on before: left as it is
        GiveUp,   // left as it is from now on: the window manager insists on
                  // it (the first size given up on; later ones are Leave)
    };

    // The window system reported the window at a size other than its own.
    [[nodiscard]] Verdict foreignSize(QSize size, qint64 now);

private:
    struct TakenBack {
        QSize size;
        qint64 at;
    };
    std::optional<TakenBack> m_takenBack;
    std::optional<QSize> m_leftAlone;
    int m_insisted = 0;
    bool m_gaveUpBefore = false;
};
