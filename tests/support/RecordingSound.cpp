/*
 * Appends each requested path to a list instead of playing it.
 */
#include "RecordingSound.h"

void RecordingSound::play(const QString &path)
{
    played << path;
}
