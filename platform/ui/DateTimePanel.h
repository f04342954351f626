#pragma once

#include "platform/ports/Failure.h"

// The desktop's date and time settings tool.
namespace DateTimePanel {

// Starts the date and time tool of the running desktop (XDG_CURRENT_DESKTOP:
// GNOME, KDE, LXQt, XFCE, MATE), or else the first other one found on PATH,
// detached, and returns at once. Fails when none is found or it cannot be
// started; the reason says so, in words for the user, naming the tools that
// fit the desktop and the timedatectl command line.
[[nodiscard]] Outcome open();

} // namespace DateTimePanel
