#pragma once

#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QVariant>

// The key read with the typed read of its kind (a 16-bit integer as int).
QVariant readTyped(const Settings::SettingsStore &store, const Settings::Key &key);
