#include "platform/media/HelperSound.h"

#include "platform/files/MediaHelper.h"

HelperSound::HelperSound(QString executable)
    : m_check([](const QString &path) {
          return std::make_shared<FileCheck::OpenFile>(path, FileCheck::kMaxMediaBytes);
      }),
      m_process(std::move(executable))
{
}

void HelperSound::play(const QString &path)
{
    m_process.stop();
    const QString file = m_process.filePath(path);
    m_check.start(file, [this](const std::shared_ptr<FileCheck::OpenFile> &opened) {
        if (opened && opened->valid())
            startPlayer(*opened);
    });
}

void HelperSound::startPlayer(const FileCheck::OpenFile &file)
{
    const QStringList arguments{QString::fromLatin1(MediaHelper::kPlayMode),
                                QString::fromLatin1(MediaHelper::kOpenedFile)};
    const Outcome started = m_process.start(arguments, kPlayLimit, 0, [](std::optional<QByteArray>) {}, file.fd());
    if (!started && !std::exchange(m_missingTold, true))
        qWarning("pikora: no sound: %s", qPrintable(started.reason()));
}
