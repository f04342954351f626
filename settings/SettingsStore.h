#pragma once

#include "platform/ports/Failure.h"
#include "settings/SettingsKeys.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>

class SettingsBackend;

namespace Settings {

// Who tells the user when a write fails.
enum class Report {
    FirstFailureOfRun, // the store tells the user at the first failed write of the run
    ByCaller,          // the caller tells the user itself (a dialog's OK)
};

// Reads and writes the settings entry through typed keys.
class SettingsStore {
public:
    using FailureNotifier = std::function<void(const QString &reason)>;

    explicit SettingsStore(SettingsBackend &backend);

    // Called once per run, at the first failed write that is not reported by its caller.
    void setFailureNotifier(FailureNotifier notifier);

    // The stored text, or nothing when absent.
    [[nodiscard]] std::optional<QString> stored(const KeyId &key) const;

    // The stored value, or the key's default when the key is absent, its text
    // does not convert or the value lies outside the key's range.
    template <typename T>
    [[nodiscard]] T read(const Key<T> &key) const
    {
        if (const std::optional<QString> text = stored(key)) {
            if (const std::optional<T> value = Text::to<T>(*text); value && key.accepts(*value))
                return *value;
        }
        return defaultValue(key);
    }
    // A text key whose default is not the table's (it depends on the program folder).
    [[nodiscard]] QString read(const Key<QString> &key, const QString &defaultText) const;

    // One key and the text to store under it.
    struct Change {
        const KeyId *key;
        QString text;
    };

    // Succeeds when the text is on disk.
    Outcome write(const KeyId &key, const QString &text, Report report = Report::FirstFailureOfRun);
    // The value as its key's text.
    template <typename T>
    Outcome write(const Key<T> &key, const T &value, Report report = Report::FirstFailureOfRun)
    {
        return write(static_cast<const KeyId &>(key), Text::from(value), report);
    }
    // The texts as one change, in their order: all of them on disk, or on
    // failure none and the store as it was.
    Outcome write(std::span<const Change> changes, Report report = Report::FirstFailureOfRun);
    // A write that had already returned and failed behind it: told as the
    // first failed write of the run is.
    void tellFailure(const QString &reason);
    // Removes the whole entry; silent on failure.
    [[nodiscard]] Outcome deleteEntry();

private:
    SettingsBackend &m_backend;
    FailureNotifier m_notifier;
    bool m_userTold = false;
};

} // namespace Settings
