/*
 * Loads a picture in two asynchronous steps: m_check opens the file, then m_process gives the open
 * descriptor to the helper, whose output becomes the image.
 */
#include "platform/media/HelperPictures.h"

#include "platform/files/MediaHelper.h"

HelperPictures::HelperPictures(QString executable, QString programFolder)
    : m_check([](const QString &path) {
          return std::make_shared<UntrustedFile::OpenFile>(path, UntrustedFile::kMaxMediaBytes);
      }),
      m_process(std::move(executable), std::move(programFolder))
{
}

void HelperPictures::decode(const QString &path, Done done)
{
    // Without this, the earlier run could still call its own done while the new file is being
    // opened.
    m_process.stop();
    const auto opened = [this, done = std::move(done)](const std::shared_ptr<UntrustedFile::OpenFile> &file) {
        const QStringList arguments{QString::fromLatin1(MediaHelper::kPictureMode),
                                    QString::fromLatin1(MediaHelper::kOpenedFile)};
        const auto decoded = [done](std::optional<QByteArray> output) {
            done(output ? MediaHelper::decodePicture(*output) : std::nullopt);
        };
        // A start() that fails never calls decoded, so done is called below; a run that started
        // answers through decoded alone.
        const bool started = file && file->valid()
            && m_process.start(arguments, kTimeLimit, MediaHelper::kMaxPictureBytes, decoded, file->fd()).ok();
        if (!started)
            done(std::nullopt);
    };
    m_check.start(m_process.filePath(path), opened);
}

void HelperPictures::cancel()
{
    m_check.cancel();
    m_process.stop();
}
