/*
 * Decodes a picture through a helper process: the path is checked first, then the helper runs and
 * its output is turned into the image passed to done. A new request stops the helper of the
 * previous one.
 */
#include "platform/HelperPictures.h"

#include "platform/FileCheck.h"
#include "platform/MediaHelper.h"

HelperPictures::HelperPictures(QString executable)
    : m_check([](const QString &path) { return FileCheck::isRegularFileWithin(path, FileCheck::kMaxMediaBytes); }),
      m_process(std::move(executable))
{
}

void HelperPictures::decode(const QString &path, Done done)
{
    m_process.stop();
    m_check.start(path, [this, path, done = std::move(done)](bool usable) {
        // The helper starts only for a usable path. Its callback copies done, since the failure
        // branch below needs it too.
        const bool started = usable
            && m_process.start({QString::fromLatin1(MediaHelper::kPictureMode), path}, kTimeLimit,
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
