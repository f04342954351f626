#pragma once

#include <QString>

// Asynchronous WAV playback: play() returns at once, a new play replaces the
// sound still playing, and a file that cannot be played stays silent.
class Sound {
public:
    virtual ~Sound() = default;
    virtual void play(const QString &path) = 0;
};
