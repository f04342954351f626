#pragma once

#include <chrono>

class SoundFile;

// Plays through ALSA's default device, for a machine without a sound server.
namespace AlsaOutput {

// Plays the sound until the device has played all of it, until `end` or until
// a write fails (told on stderr). False when the default device cannot be
// opened for the sound; nothing of the sound is read then.
[[nodiscard]] bool play(SoundFile &sound, std::chrono::steady_clock::time_point end);

} // namespace AlsaOutput
