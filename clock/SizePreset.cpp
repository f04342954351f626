/*
 * Stores a preset's size in the settings and gives the clock the same size.
 */
#include "clock/SizePreset.h"

#include "settings/ClockView.h"
#include "settings/SettingsStore.h"

void ApplySizePreset(SizePreset preset, ClockView &clock, Settings::SettingsStore &store)
{
    const SizePresetTwips size = sizeOf(preset);
    // Big is stored as 1740 high and 4125 wide.
    store.write(Settings::Keys::Height, Settings::Text::fromSingle(size.height.count()));
    store.write(Settings::Keys::Width, Settings::Text::fromSingle(size.width.count()));
    clock.setHeightTwips(size.height);
    clock.setWidthTwips(size.width);
}
