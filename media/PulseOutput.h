#pragma once

#include <chrono>

class SoundFile;

// Plays through the sound server's client library (libpulse; PulseAudio and
// PipeWire's pulse service both serve it) on a connection of its own.
namespace PulseOutput {

// Plays the sound until the server has played all of it, until `end` or until
// the stream fails (told on stderr). False when no server answers or it
// refuses the stream; nothing of the sound is read then. A missing server is
// never started.
[[nodiscard]] bool play(SoundFile &sound, std::chrono::steady_clock::time_point end);

} // namespace PulseOutput
