#pragma once

#include "platform/ports/Failure.h"
#include "platform/ports/SettingsBackend.h"
#include "platform/settingsfile/IniDocument.h"

#include <QString>

#include <sys/types.h>

#include <optional>
#include <span>

// The store as an INI file that QSettings reads too (see IniDocument), read
// as text only. Each change replaces the whole file atomically; nothing waits
// on a lock file, since the single-instance lock makes the clock the file's
// only writer on a display.
class IniSettingsFile final : public SettingsBackend {
public:
    // The file is not read when it is not a regular file or larger than this,
    // and no write makes it larger.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    explicit IniSettingsFile(QString path);

    // $XDG_CONFIG_HOME/Pikora/Pikora.ini
    [[nodiscard]] static QString defaultPath();
    [[nodiscard]] const QString &path() const { return m_path; }

    // Removes what writes of an earlier run left behind when it was killed.
    void removeLeftovers() const;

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

    [[nodiscard]] const IniDocument *document() const;
    [[nodiscard]] QString failureReason(int error) const;

    QString m_path;
    mutable std::optional<Parsed> m_parsed; // the file as last read
};
