#pragma once

#include "platform/Volumes.h"

#include <QSet>
#include <QString>
#include <QStringList>

// Drives of the test's choosing; a root in notReady cannot be opened.
class FakeVolumes final : public Volumes {
public:
    explicit FakeVolumes(QStringList roots = {QStringLiteral("/")});

    [[nodiscard]] QStringList roots() const override { return m_roots; }
    [[nodiscard]] bool isReady(const QString &root) const override;

    QSet<QString> notReady;

private:
    QStringList m_roots;
};
