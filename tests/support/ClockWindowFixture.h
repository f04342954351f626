#pragma once

#include "support/FakeClock.h"
#include "support/FakePointer.h"
#include "support/FakeVolumes.h"
#include "support/RecordingSound.h"

#include "app/Form1.h"
#include "platform/settingsfile/IniSettingsFile.h"
#include "platform/instance/SingleInstance.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QTemporaryDir>

// One clock window with fakes for what cannot be steered, its own settings
// file and its own program folder.
struct ClockWindowFixture {
    QTemporaryDir dir;
    FakeClock clock{QDateTime(QDate(2026, 12, 20), QTime(7, 5, 9))};
    FakePointer pointer;
    RecordingSound sound;
    FakeVolumes volumes;
    IniSettingsFile file{dir.filePath(QStringLiteral("Pikora.ini"))};
    Settings::SettingsStore store{file};
    SingleInstance instance;
    Module1 module;
    Form1 form{MenuServices{module, store, sound, volumes, dir.path()}, clock, pointer, instance,
               QStringLiteral(PIKORA_MEDIA_HELPER)};
};
