#pragma once

#include "platform/ports/Sound.h"

#include <QStringList>

#include <vector>

// A sound that plays nothing and remembers every path it was asked to play,
// and for each play the call that tells it was not heard (empty for a play
// that stays silent whatever happens).
class RecordingSound final : public Sound {
public:
    void play(const QString &path) override;
    void play(const QString &path, Unheard unheard) override;

    QStringList played;
    std::vector<Unheard> unheard;
};
