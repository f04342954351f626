#pragma once

#include <QString>

// One clock per user and display: an flock on a file in the runtime folder.
// The kernel drops the lock with its process, so no lock outlives a clock.
class SingleInstance {
public:
    // Takes the lock's path from the environment now.
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // False only when a running clock holds the lock. When the lock cannot
    // be made at all (no folder to put it in, something else in its place)
    // the clock runs unguarded, and stderr says why. The lock is held for as
    // long as this object lives.
    [[nodiscard]] bool tryAcquire();

    [[nodiscard]] const QString &lockPath() const { return m_path; }

    // The display the clock runs on, one name for every spelling of it: the
    // X display as host and display number without the screen (":0.0" and
    // "unix:0" are ":0"), else the Wayland display, else "none".
    [[nodiscard]] static QString displayKey(const QString &xDisplay, const QString &waylandDisplay);

private:
    QString m_path;
    int m_fd = -1;
};
