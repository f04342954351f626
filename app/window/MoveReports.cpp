/*
 * Keeps the requested positions, oldest first, and checks each report against them.
 */
#include "app/window/MoveReports.h"

#include <algorithm>

void MoveReports::requested(QPoint pos)
{
    if (!m_own.empty() && m_own.back() == pos)
        return;
    if (m_own.size() == kMaxUnsettled)
        m_own.erase(m_own.begin());
    m_own.push_back(pos);
}

bool MoveReports::isWindowManagerMove(QPoint reported)
{
    if (!m_own.empty() && m_own.back() == reported) {
        m_own.assign(1, reported);
        return false;
    }
    // A late report of an older request leaves the list alone: the latest is still awaited.
    if (std::find(m_own.cbegin(), m_own.cend(), reported) != m_own.cend())
        return false;
    m_own.assign(1, reported);
    return true;
}
