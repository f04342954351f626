#pragma once

#include <QString>

#include <chrono>

// Plays one sound file through GStreamer. A fresh process per play means a
// fresh connection to the sound server, so a server that started after the
// clock is found; without one the play ends silently.
namespace Player {

// Longest time a play may take, whatever the file says.
inline constexpr std::chrono::minutes kPlayLimit{10};

// Plays the file to its end, its first error or the time limit, and returns
// then. False when the file is refused before playing; a file that cannot be
// played is told on stderr and counts as played.
[[nodiscard]] bool play(const QString &path);

} // namespace Player
