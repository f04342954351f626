#pragma once

#include "clock/SizePreset.h"
#include "settings/ClockView.h"

class QWidget;

// What the menu commands need of the clock window beyond the settings view.
class ClockWindow : public ClockView {
public:
    // The window itself as a widget, the parent of the colour and font dialogs.
    [[nodiscard]] virtual QWidget *widget() = 0;

    // Gives the window the big or the small size and stores it.
    virtual void ApplySizePreset(SizePreset preset) = 0;

    // Removes the tray icon.
    virtual void Command2_Click() = 0;

    // Puts the window into the topmost group or takes it out, without moving
    // or resizing it, and shows it.
    virtual void setTopmost(bool topmost) = 0;

    // The snapshot save of the current state; false when a write failed.
    virtual bool SaveSettings() = 0;
};
