/*
 * Compares each foreign size with the last one taken back and counts quick repeats.
 */
#include "app/window/ForeignSizes.h"

#include <utility>

ForeignSizes::Verdict ForeignSizes::foreignSize(QSize size, qint64 now)
{
    if (m_leftAlone == size)
        return Verdict::Leave;
    const bool atOnce = m_takenBack && m_takenBack->size == size && now - m_takenBack->at <= kAtOnceMs;
    m_insisted = atOnce ? m_insisted + 1 : 0;
    // The same size at 0, 100, 200 and 300 ms counts 0, 1, 2, 3: the fourth report gives up.
    if (m_insisted >= kInsistRounds) {
        m_leftAlone = size;
        m_takenBack.reset();
        m_insisted = 0;
        return std::exchange(m_gaveUpBefore, true) ? Verdict::Leave : Verdict::GiveUp;
    }
    m_takenBack = TakenBack{size, now};
    return Verdict::TakeBack;
}
