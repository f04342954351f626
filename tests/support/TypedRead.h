#pragma once

#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QMetaType>
#include <QVariant>

#include <variant>

// A key of any value type, for tables of cases that mix them.
using AnyKey = std::variant<const Settings::Key<QString> *, const Settings::Key<qint16> *,
                            const Settings::Key<qint32> *, const Settings::Key<Settings::EdgeTwips> *,
                            const Settings::Key<bool> *,
                            const Settings::Key<Settings::FontPoints> *, const Settings::Key<QColor> *,
                            const Settings::Key<Qt::BGMode> *, const Settings::Key<QFrame::Shape> *>;
Q_DECLARE_METATYPE(AnyKey)

[[nodiscard]] const Settings::KeyId &keyId(const AnyKey &key);
[[nodiscard]] bool isTextKey(const AnyKey &key);

// The key read with the store's typed read (a 16-bit integer and an edge as int).
[[nodiscard]] QVariant readTyped(const Settings::SettingsStore &store, const AnyKey &key);
// The key's default value, as readTyped() gives it.
[[nodiscard]] QVariant typedDefault(const AnyKey &key);
