#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// One clock per user and display: a lock file in the runtime folder. A lock
// left behind by a crashed instance is taken over.
class SingleInstance {
public:
    SingleInstance();

    // True when no other instance holds the lock; this object then holds it
    // for as long as it lives.
    [[nodiscard]] bool tryAcquire();

    [[nodiscard]] static QString lockPath();

private:
    std::unique_ptr<QLockFile> m_lock;
};
