#pragma once

#include "platform/ports/Failure.h"

#include <QString>

#include <functional>

class QObject;

// The desktop's date and time settings tool.
namespace DateTimePanel {

// Called with the text for the user when the tool started but ended at once.
using FailedStart = std::function<void(const QString &reason)>;

// A tool that ends this soon after its start with a failure status or by a
// signal did not start.
inline constexpr int kStartWatchMs = 2000;

// Starts the date and time tool of the running desktop (XDG_CURRENT_DESKTOP:
// GNOME, KDE, LXQt, XFCE, MATE), or else the first other one found on PATH,
// in a session of its own, and returns at once. Fails when none is found or
// it cannot be started; the reason says so, in words for the user, naming the
// tools that fit the desktop and the timedatectl command line. When the tool
// ends within kStartWatchMs with a failure status or by a signal, failed is
// called on the interface thread with the reason, naming the tool and how it
// ended, unless context is gone by then. The tool is not waited for: it is
// reaped when it ends, and it lives on when the clock ends.
[[nodiscard]] Outcome open(QObject *context, FailedStart failed);

} // namespace DateTimePanel
