#include "platform/media/HelperSound.h"

#include "platform/files/FileCheck.h"
#include "platform/files/MediaHelper.h"

HelperSound::HelperSound(QString executable, QString programFolder)
    : m_check([](const QString &path) { return FileCheck::opensAsRegularFileWithin(path, FileCheck::kMaxMediaBytes); }),
      m_process(std::move(executable), std::move(programFolder))
{
}

void HelperSound::play(const QString &path)
{
    m_process.stop();
    const QString file = m_process.filePath(path);
    m_check.start(file, [this, file](bool playable) {
        if (playable)
            startPlayer(file);
    });
}

void HelperSound::startPlayer(const QString &path)
{
    const QStringList arguments{QString::fromLatin1(MediaHelper::kPlayMode), path};
    const Outcome started = m_process.start(arguments, kPlayLimit, 0, [](std::optional<QByteArray>) {});
    if (!started && !std::exchange(m_missingTold, true))
        qWarning("pikora: no sound: %s", qPrintable(started.reason()));
}
