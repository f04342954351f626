#pragma once

#include "settings/Twips.h"

class ClockView;
namespace Settings {
class SettingsStore;
}

// The big and small outer window sizes of the picture buttons and the menu.
enum class SizePreset { Big, Small };

struct SizePresetTwips {
    Twips height;
    Twips width;
};

[[nodiscard]] constexpr SizePresetTwips sizeOf(SizePreset preset)
{
    return preset == SizePreset::Big ? SizePresetTwips{Twips(1740), Twips(4125)}
                                     : SizePresetTwips{Twips(720), Twips(2925)};
}

// Writes the preset's height and width, then resizes the window; the
// top-left corner stays.
void ApplySizePreset(SizePreset preset, ClockView &clock, Settings::SettingsStore &store);
