#pragma once

#include "platform/ports/Failure.h"

#include <QString>

// The XDG autostart entry that starts the clock at login, read as sessions
// read it: the user's entry ($XDG_CONFIG_HOME/autostart) over the system-wide
// ones ($XDG_CONFIG_DIRS/autostart, /etc/xdg/autostart by default). Works
// before any QCoreApplication exists and needs no display.
namespace Autostart {

// $XDG_CONFIG_HOME/autostart/pikora.desktop (~/.config when XDG_CONFIG_HOME
// is unset, empty or relative); empty when there is no absolute home folder.
[[nodiscard]] QString entryPath();

struct State {
    bool starts = false;
    QString entry; // the entry a session reads; empty when there is none
};

// Whether a session would start the clock at login, and from which entry:
// not from an entry that is Hidden, has X-GNOME-Autostart-enabled=false, no
// Exec, a TryExec that is missing or not executable, or an OnlyShowIn or
// NotShowIn that leaves out the desktops of $XDG_CURRENT_DESKTOP.
[[nodiscard]] State state();

// Writes the user's entry so that it starts program at login (a name found
// on PATH or an absolute path). Fails when it could not be written.
[[nodiscard]] Outcome enable(const QString &program);

// Ends the start at login: removes the user's entry, or, when a system-wide
// entry would start the clock without it, writes the user's hiding entry.
// Nothing to end is no failure.
[[nodiscard]] Outcome disable(const QString &program);

// What the entry runs: "pikora" when the pikora found on PATH is the running
// executable (the installed program, whose executable may move between
// versions), else the running executable's absolute path, links resolved.
[[nodiscard]] QString launchName();

} // namespace Autostart
