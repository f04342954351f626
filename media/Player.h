#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class QAudioOutput;
class QMediaPlayer;

// Plays one WAV file through Qt Multimedia and ends the event loop when the
// sound has ended, failed, or run past its limit. A fresh process per play
// means a fresh connection to the sound server, so a server that started
// after the clock is found; without one the play fails silently.
class Player final : public QObject {
    Q_OBJECT
public:
    // Longest time a play may take, whatever the file says.
    static constexpr std::chrono::minutes kPlayLimit{10};

    explicit Player(QObject *parent = nullptr);
    ~Player() override;

    // False when the file is refused before playing.
    [[nodiscard]] bool play(const QString &path);

private:
    void finish();

    QAudioOutput *m_output;
    QMediaPlayer *m_player;
};
