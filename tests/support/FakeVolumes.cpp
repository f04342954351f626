/*
 * Answers drive checks from fixed lists, after holding slow roots at the gate.
 */
#include "FakeVolumes.h"

#include <utility>

FakeVolumes::FakeVolumes(QStringList roots) : m_roots(std::move(roots)) {}

bool FakeVolumes::isReady(const QString &root) const
{
    if (slow.contains(root))
        gate.pass(root);
    return m_roots.contains(root) && !notReady.contains(root);
}
