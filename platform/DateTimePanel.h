#pragma once

#include <QString>

// The desktop's date and time settings tool.
namespace DateTimePanel {

// Starts the first of gnome-control-center, systemsettings, kcmshell5 and
// time-admin found on PATH, detached, and returns at once. False when none is
// found or it cannot be started; error then says so, in words for the user.
bool open(QString *error);

} // namespace DateTimePanel
