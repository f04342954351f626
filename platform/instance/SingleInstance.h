#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// One clock per user and display: an flock on a file in the runtime folder.
// The kernel drops the lock with its process, so no lock outlives a clock.
//
// Without a runtime folder the lock lives in the shared temporary folder,
// inside a folder of the user's own ("pikora-<uid>", made 0700): other users
// can make files in the temporary folder, and a lock file of theirs (held, a
// FIFO, a link to another file) could stop or block the clock. A folder of
// that name that is not the user's own, or that others may write to, or a
// link, is never used; the next name ("pikora-<uid>.1", ...) is taken instead.
// When another user has taken every name, the lock lives in the first of the
// user's own folders that only the user can create files in (the settings
// folder, the cache folder), so that no other user can turn it off.
class SingleInstance {
public:
    // How many names the lock's own folder may try in the temporary folder.
    static constexpr int kFolderNames = 16;

    // The folders of the user's own that the lock falls back on: the
    // settings folder ($XDG_CONFIG_HOME/Pikora), then $XDG_CACHE_HOME.
    [[nodiscard]] static QStringList ownFolders();

    // Takes the lock's place from the environment now. fallbacks: where the
    // lock may go when every name in the temporary folder is taken (none
    // where the home folder does not answer).
    explicit SingleInstance(QStringList fallbacks = ownFolders());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // False only when a running clock holds the lock. When the lock cannot
    // be made at all (no folder to put it in, something else in its place)
    // the clock runs unguarded, and stderr says why. The lock is held for as
    // long as this object lives.
    [[nodiscard]] bool tryAcquire();

    // Where the lock is (after tryAcquire(): was); before it, in the
    // temporary folder, the first name its folder may have.
    [[nodiscard]] const QString &lockPath() const { return m_path; }

    // The display the clock runs on, one name for every spelling of it: the
    // X display as host and display number without the screen (":0.0" and
    // "unix:0" are ":0"), else the Wayland display, else "none".
    [[nodiscard]] static QString displayKey(const QString &xDisplay, const QString &waylandDisplay);

private:
    // The lock's own folder in the temporary folder, opened; -1 when none can be had.
    [[nodiscard]] int openOwnFolder();
    // The first fallback folder that only this user can create in, made
    // when missing, opened; -1 when none.
    [[nodiscard]] int openFallbackFolder();
    // True when a running clock holds the lock in a fallback folder.
    [[nodiscard]] bool heldInAFallback() const;

    QString m_name;            // of the lock file
    std::optional<QString> m_tempFolder; // set when there is no runtime folder
    QStringList m_fallbacks;
    QString m_path;
    int m_fd = -1;
};
