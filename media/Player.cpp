#include "media/Player.h"

#include "platform/files/FileCheck.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

namespace {

// Lets the sound server play out what it still holds after the end of the file.
constexpr std::chrono::milliseconds kDrain{300};

} // namespace

Player::Player(QObject *parent)
    : QObject(parent), m_output(new QAudioOutput(this)), m_player(new QMediaPlayer(this))
{
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            QTimer::singleShot(kDrain, this, &Player::finish);
        else if (status == QMediaPlayer::InvalidMedia)
            finish();
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, &Player::finish);
}

Player::~Player() = default;

bool Player::play(const QString &path)
{
    if (!FileCheck::opensAsRegularFileWithin(path, FileCheck::kMaxMediaBytes))
        return false;
    QTimer::singleShot(kPlayLimit, this, &Player::finish);
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
    return true;
}

void Player::finish()
{
    m_player->stop();
    QCoreApplication::exit(0);
}
