#pragma once

#include "platform/ports/Failure.h"

#include <QString>

class ClockView;
struct ScreenLayout;
namespace Settings {
class SettingsStore;
}

// The variables that the clock, the start-up and the dialogs share.
struct Module1 {
    QString AlarmTime;  // compared with the clock text
    QString AlarmFile;  // full path of the alarm WAV file
    qint16 AlarmSwitch = 0; // 1 armed; anything else off
    QString PicturePath; // background picture, empty for none
    // The stored window geometry in twips and the always-on-top state, used
    // during start-up only.
    qint32 StartLeft = 0;
    qint32 StartTop = 0;
    qint32 StartWidth = 0;
    qint32 StartHeight = 0;
    bool StartTopmost = false;
};

// Writes the snapshot of geometry, always-on-top state, colours and fonts,
// eighteen keys in order, as one change of the store: all of them, or on
// failure none.
[[nodiscard]] Outcome SaveSettings(const ClockView &clock, Settings::SettingsStore &store);

// Applies the stored settings to the clock and the shared variables, then
// places and shows the window on screens. A key that does not convert takes
// its default.
void LoadSettings(ClockView &clock, const ScreenLayout &screens, Settings::SettingsStore &store, Module1 &module,
                  const QString &programFolder);
