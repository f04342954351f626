#include "clock/SizePreset.h"

#include "settings/ClockView.h"
#include "settings/SettingsStore.h"

void ApplySizePreset(SizePreset preset, ClockView &clock, Settings::SettingsStore &store)
{
    const SizePresetTwips size = sizeOf(preset);
    store.write(Settings::Keys::Height, Settings::Text::fromInt(size.height));
    store.write(Settings::Keys::Width, Settings::Text::fromInt(size.width));
    clock.setHeight(size.height);
    clock.setWidth(size.width);
}
