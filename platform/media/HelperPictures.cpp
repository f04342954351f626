#include "platform/media/HelperPictures.h"

#include "platform/files/FileCheck.h"
#include "platform/files/MediaHelper.h"

HelperPictures::HelperPictures(QString executable) : m_process(std::move(executable)) {}

void HelperPictures::decode(const QString &path, Done done)
{
    m_process.stop();
    const QString file = m_process.filePath(path);
    const bool started = FileCheck::isRegularFileWithin(file, FileCheck::kMaxMediaBytes)
        && m_process.start({QString::fromLatin1(MediaHelper::kPictureMode), file}, kTimeLimit,
                           MediaHelper::kMaxPictureBytes, [done](std::optional<QByteArray> output) {
                               done(output ? MediaHelper::decodePicture(*output) : std::nullopt);
                           }).ok();
    if (!started)
        done(std::nullopt);
}

void HelperPictures::cancel()
{
    m_process.stop();
}
