#pragma once

#include <QString>

#include <functional>

// Asynchronous WAV playback: play() returns at once, and a new play replaces
// the sound still playing.
class Sound {
public:
    // Told why a play could not be heard, in words for the user.
    using Unheard = std::function<void(const QString &reason)>;

    virtual ~Sound() = default;
    // A file that cannot be played stays silent.
    virtual void play(const QString &path) = 0;
    // As play(path), and unheard is called once, on the interface thread,
    // when the sound cannot be heard: the file is refused or cannot be
    // played, no sound output opens, or the player fails. Not for a play that
    // a newer one ended.
    virtual void play(const QString &path, Unheard unheard) = 0;
};
