#pragma once

#include "platform/ports/Failure.h"

#include <QString>

#include <optional>
#include <span>

// A per-user store of text values addressed by section and key.
class SettingsBackend {
public:
    struct Value {
        QString section;
        QString key;
        QString text;
    };

    virtual ~SettingsBackend() = default;

    // The stored text, or nothing when the key is absent or the store cannot be read.
    [[nodiscard]] virtual std::optional<QString> read(const QString &section, const QString &key) const = 0;

    // Writes the values, in their order, as one change that is on disk before
    // returning: all of them or, on failure, none. Fails when the change did
    // not reach the disk.
    [[nodiscard]] virtual Outcome commit(std::span<const Value> values) = 0;

    // One value as a change of its own.
    [[nodiscard]] Outcome write(const QString &section, const QString &key, const QString &text)
    {
        const Value value{section, key, text};
        return commit({&value, 1});
    }

    // Removes every section and key.
    [[nodiscard]] virtual Outcome removeAll() = 0;
};
