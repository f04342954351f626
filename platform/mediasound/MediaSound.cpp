/*
 * Each play tears down the previous player and output before the new path is checked, so a
 * rejected file also silences the old sound.
 */
#include "platform/mediasound/MediaSound.h"

#include "platform/FileCheck.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

MediaSound::MediaSound(QObject *parent) : QObject(parent) {}

MediaSound::~MediaSound()
{
    // Left to member destruction, the output would go before the player that uses it.
    stop();
}

void MediaSound::stop()
{
    if (m_player)
        m_player->stop();
    m_player.reset();
    m_output.reset();
}

void MediaSound::play(const QString &path)
{
    stop();
    if (!FileCheck::isRegularFileWithin(path, FileCheck::kMaxMediaBytes))
        return;
    m_output = std::make_unique<QAudioOutput>();
    m_player = std::make_unique<QMediaPlayer>();
    m_player->setAudioOutput(m_output.get());
    // A file that cannot be played ends in an error state: stay silent.
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}
