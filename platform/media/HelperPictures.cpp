#include "platform/media/HelperPictures.h"

#include "platform/files/FileCheck.h"
#include "platform/files/MediaHelper.h"

HelperPictures::HelperPictures(QString executable, QString programFolder)
    : m_check([](const QString &path) { return FileCheck::isRegularFileWithin(path, FileCheck::kMaxMediaBytes); }),
      m_process(std::move(executable), std::move(programFolder))
{
}

void HelperPictures::decode(const QString &path, Done done)
{
    m_process.stop();
    const QString file = m_process.filePath(path);
    m_check.start(file, [this, file, done = std::move(done)](bool usable) {
        const bool started = usable
            && m_process.start({QString::fromLatin1(MediaHelper::kPictureMode), file}, kTimeLimit,
                               MediaHelper::kMaxPictureBytes, [done](std::optional<QByteArray> output) {
                                   done(output ? MediaHelper::decodePicture(*output) : std::nullopt);
                               }).ok();
        if (!started)
            done(std::nullopt);
    });
}

void HelperPictures::cancel()
{
    m_check.cancel();
    m_process.stop();
}
