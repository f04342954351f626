#pragma once

#include <QString>

#include <optional>

// A per-user store of text values addressed by section and key.
class SettingsBackend {
public:
    virtual ~SettingsBackend() = default;

    // The stored text, or nothing when the key is absent or the store cannot be read.
    [[nodiscard]] virtual std::optional<QString> read(const QString &section, const QString &key) const = 0;

    // Writes one value and has it on disk before returning.
    // Returns the reason when the write did not reach the disk.
    [[nodiscard]] virtual std::optional<QString> write(const QString &section, const QString &key,
                                                       const QString &value) = 0;

    // Removes every section and key. Returns the reason when that failed.
    [[nodiscard]] virtual std::optional<QString> removeAll() = 0;
};

// The store as a QSettings INI file, written through a temporary file and a
// rename so that it is never left half-written.
class IniSettingsFile final : public SettingsBackend {
public:
    // The file is not read when it is not a regular file or larger than this.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    explicit IniSettingsFile(QString path);

    // $XDG_CONFIG_HOME/Pikora/Pikora.ini
    [[nodiscard]] static QString defaultPath();
    [[nodiscard]] const QString &path() const { return m_path; }

    [[nodiscard]] std::optional<QString> read(const QString &section, const QString &key) const override;
    [[nodiscard]] std::optional<QString> write(const QString &section, const QString &key,
                                               const QString &value) override;
    [[nodiscard]] std::optional<QString> removeAll() override;

private:
    [[nodiscard]] bool readable() const;
    [[nodiscard]] QString failureReason() const;

    QString m_path;
};
