#pragma once

#include "platform/ports/Volumes.h"
#include "support/Gate.h"

#include <QSet>
#include <QString>
#include <QStringList>

// Drives of the test's choosing; a root in notReady cannot be opened. The
// check of a root in slow waits at the gate until the test opens it. Both
// sets are filled before the checks start, as the checks run on workers.
class FakeVolumes final : public Volumes {
public:
    explicit FakeVolumes(QStringList roots = {QStringLiteral("/")});

    [[nodiscard]] QStringList roots() const override { return m_roots; }
    [[nodiscard]] bool isReady(const QString &root) const override;

    QSet<QString> notReady;
    QSet<QString> slow;
    mutable Gate gate;

private:
    QStringList m_roots;
};
