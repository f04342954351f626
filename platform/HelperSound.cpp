/*
 * Plays a sound in a helper process, started once the path check has passed. A new play first
 * stops the helper that is running.
 */
#include "platform/HelperSound.h"

#include "platform/FileCheck.h"
#include "platform/MediaHelper.h"

HelperSound::HelperSound(QString executable)
    : m_check([](const QString &path) { return FileCheck::opensAsRegularFileWithin(path, FileCheck::kMaxMediaBytes); }),
      m_process(std::move(executable))
{
}

void HelperSound::play(const QString &path)
{
    m_process.stop();
    m_check.start(path, [this, path](bool playable) {
        if (playable)
            startPlayer(path);
    });
}

void HelperSound::startPlayer(const QString &path)
{
    const QStringList arguments{QString::fromLatin1(MediaHelper::kPlayMode), path};
    const Outcome started = m_process.start(arguments, kPlayLimit, 0, [](std::optional<QByteArray>) {});
    // exchange sets the flag and returns its old value, so only the first failed start is logged;
    // later ones stay silent.
    if (!started && !std::exchange(m_missingTold, true))
        qWarning("pikora: no sound: %s", qPrintable(started.reason()));
}
