#pragma once

#include "platform/ports/Failure.h"
#include "platform/ports/SettingsBackend.h"
#include "platform/settingsfile/IniDocument.h"

#include <QString>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class BackgroundJobs;

// The store as an INI file that QSettings reads too (see IniDocument), read
// as text only. Each change replaces the whole file atomically; nothing waits
// on a lock file, since the single-instance lock makes the clock the file's
// only writer on a display.
//
// The file may lie on a file system that is slow or does not answer (a home
// on a network drive), so the disk is touched on a worker thread of its own:
// every change and removal runs there, one after the other in the order
// asked. After load(), a change waits for its end for at most kHoldAtMost;
// past that it returns, and the write finishes (or fails, told through the
// late-failure notifier) behind it. Without load() reads look at the file,
// so a change returns only once it has ended.
class IniSettingsFile final : public SettingsBackend {
public:
    // The file is not read when it is not a regular file or larger than this,
    // and no write makes it larger.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    // The longest that load() waits for the file (the limit for a path that hangs).
    static constexpr std::chrono::milliseconds kReadWithin{2000};
    // The longest that a change holds its caller.
    static constexpr std::chrono::milliseconds kHoldAtMost{1000};
    // The longest that the destruction waits for the changes still under way.
    static constexpr std::chrono::milliseconds kEndWithin{2000};

    using LateFailureNotifier = std::function<void(const QString &reason)>;

    // Nothing: there is no place for the file (no home folder), so nothing
    // is read or written.
    explicit IniSettingsFile(std::optional<QString> path);
    ~IniSettingsFile() override;
    IniSettingsFile(const IniSettingsFile &) = delete;
    IniSettingsFile &operator=(const IniSettingsFile &) = delete;

    // $XDG_CONFIG_HOME/Pikora/Pikora.ini; nothing without a home folder.
    [[nodiscard]] static std::optional<QString> defaultPath();
    [[nodiscard]] const QString &path() const { return m_path; }

    // Reads the file once for the run, and removes what writes of an
    // earlier run left behind when it was killed, waiting at most within.
    // True when the file answered in time: from then on reads give what was
    // read and what the program wrote since, without touching the disk.
    // False when it did not: the file is left alone for the run (reads find
    // nothing, changes and removals do nothing and succeed), so that nothing
    // is written over settings that could not be read. Without load(), every
    // read looks at the file.
    [[nodiscard]] bool load(std::chrono::milliseconds within = kReadWithin);

    // Told, on this object's thread, of a change that failed after it had
    // stopped holding its caller.
    void setLateFailureNotifier(LateFailureNotifier notifier);

    // Removes what writes of an earlier run left behind when it was killed
    // (load() does it too).
    void removeLeftovers() const;

    // The values written into the file at path as one atomic replacement,
    // at once on the calling thread: what each queued change runs.
    [[nodiscard]] static Outcome commitAt(const QString &path, std::span<const Value> values);

    [[nodiscard]] std::optional<QString> read(const QString &section, const QString &key) const override;
    [[nodiscard]] Outcome commit(std::span<const Value> values) override;
    [[nodiscard]] Outcome removeAll() override;

private:
    // What the file was when it was parsed: a rewrite, by us or anyone, changes it.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        qint64 modified = 0; // ns
        qint64 changed = 0;  // ns
        friend bool operator==(const Identity &, const Identity &) = default;
    };
    struct Parsed {
        Identity identity;
        IniDocument document;
    };
    struct Queue;

    [[nodiscard]] const IniDocument *document() const;
    // Runs the change on the worker, in order, and waits for it as long as allowed.
    [[nodiscard]] Outcome queued(std::function<Outcome(const QString &path)> change);

    const QString m_path;                   // empty: there is no place for it
    bool m_leftAlone = false;               // nothing read or written this run
    std::optional<IniDocument> m_loaded;    // after load(): what the program holds
    mutable std::optional<Parsed> m_parsed; // without load(): the file as last read
    std::shared_ptr<Queue> m_queue;
    std::unique_ptr<BackgroundJobs> m_worker;
    LateFailureNotifier m_lateFailure;
};
