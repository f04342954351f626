/*
 * The overloads share one path, so played and unheard grow in step.
 */
#include "RecordingSound.h"

#include <utility>

void RecordingSound::play(const QString &path)
{
    play(path, nullptr);
}

void RecordingSound::play(const QString &path, Unheard unheard)
{
    played << path;
    this->unheard.push_back(std::move(unheard));
}
