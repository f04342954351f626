#pragma once

#include "platform/Sound.h"

#include <QObject>

#include <memory>

class QMediaPlayer;
class QAudioOutput;

// Plays WAV files through Qt Multimedia. A fresh player and audio output are
// made for every play, so a sound server that started after the clock is
// found at the next play; nothing of the sound system is loaded before the
// first play.
class MediaSound final : public QObject, public Sound {
    Q_OBJECT
public:
    explicit MediaSound(QObject *parent = nullptr);
    ~MediaSound() override;

    void play(const QString &path) override;

private:
    void stop();

    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
};
