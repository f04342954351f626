#pragma once

#include "platform/files/MediaHelper.h"

#include <QString>

#include <chrono>

// Plays one sound file: decoded by libsndfile, played through the sound
// server and, where no server answers, through ALSA's default device. A fresh
// process per play means a fresh connection to the sound server, so a server
// that started after the clock is found.
namespace Player {

// Longest time a play may take, whatever the file says.
inline constexpr std::chrono::minutes kPlayLimit{10};

// Plays the file to its end, its first error or the time limit, and returns
// then how the play ended. A file that is refused, cannot be decoded or holds
// no sound is Unplayable; one that no output would take is NoOutput.
[[nodiscard]] MediaHelper::PlayEnd play(const QString &path);

} // namespace Player
