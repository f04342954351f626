#pragma once

// The settings that Qt keeps for itself (the colour dialog's custom colours)
// live for the run only: the clock writes no file but its settings file.
namespace ToolkitSettings {

// Call once, before any dialog of Qt's is made.
void keepForTheRun();

} // namespace ToolkitSettings
