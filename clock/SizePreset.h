#pragma once

class ClockView;
namespace Settings {
class SettingsStore;
}

// The big and small outer window sizes of the picture buttons and the menu.
enum class SizePreset { Big, Small };

struct SizePresetTwips {
    int height;
    int width;
};

[[nodiscard]] constexpr SizePresetTwips sizeOf(SizePreset preset)
{
    return preset == SizePreset::Big ? SizePresetTwips{1740, 4125} : SizePresetTwips{720, 2925};
}

// Writes the preset's height and width, then resizes the window; the
// top-left corner stays.
void ApplySizePreset(SizePreset preset, ClockView &clock, Settings::SettingsStore &store);
