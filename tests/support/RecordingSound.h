#pragma once

#include "platform/ports/Sound.h"

#include <QStringList>

// A sound that plays nothing and remembers every path it was asked to play.
class RecordingSound final : public Sound {
public:
    void play(const QString &path) override;

    QStringList played;
};
