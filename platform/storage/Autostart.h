#pragma once

#include "platform/ports/Failure.h"

#include <QString>

// The XDG autostart entry that starts the clock at login. Works before any
// QCoreApplication exists and needs no display.
namespace Autostart {

// $XDG_CONFIG_HOME/autostart/pikora.desktop (~/.config when XDG_CONFIG_HOME
// is unset, empty or relative); empty when there is no absolute home folder.
[[nodiscard]] QString entryPath();

// Whether the entry exists.
[[nodiscard]] bool isEnabled();

// Writes the entry so that it starts program (an absolute path) at login.
// Fails when it could not be written.
[[nodiscard]] Outcome enable(const QString &program);

// Removes the entry; a missing entry is no failure.
[[nodiscard]] Outcome disable();

// The absolute path of the running executable, links resolved.
[[nodiscard]] QString runningProgram();

} // namespace Autostart
