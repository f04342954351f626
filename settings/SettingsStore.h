#pragma once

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
    [[nodiscard]] std::optional<QString> stored(const Key &key) const;
    // The stored text, or the key's default text when absent.
    [[nodiscard]] QString readText(const Key &key) const;
    [[nodiscard]] QString readText(const Key &key, const QString &defaultText) const;

    // Typed reads: the stored value, or the default when the key is absent,
    // its text does not convert or the value lies outside the key's range.
    [[nodiscard]] qint16 readInt16(const Key &key) const;
    [[nodiscard]] qint32 readInt32(const Key &key) const;
    [[nodiscard]] double readFontSize(const Key &key) const;
    [[nodiscard]] bool readBool(const Key &key) const;

    // One key and the text to store under it.
    struct Change {
        const Key *key;
        QString text;
    };

    // True when the text is on disk. On failure lastFailure() holds the reason.
    bool write(const Key &key, const QString &text, Report report = Report::FirstFailureOfRun);
    // The texts as one change, in their order: all of them on disk, or on
    // failure none and the store as it was.
    bool write(std::span<const Change> changes, Report report = Report::FirstFailureOfRun);
    // Removes the whole entry; silent on failure.
    bool deleteEntry();

    [[nodiscard]] const QString &lastFailure() const { return m_lastFailure; }

private:
    SettingsBackend &m_backend;
    FailureNotifier m_notifier;
    QString m_lastFailure;
    bool m_userTold = false;
};

} // namespace Settings
