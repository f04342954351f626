#include "media/PictureFile.h"

#include "platform/files/FileCheck.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace PictureFile {

int jpegScanCount(const QByteArray &data)
{
    if (!data.startsWith("\xFF\xD8"))
        return 0;
    int scans = 0;
    for (qsizetype at = data.indexOf("\xFF\xDA"); at >= 0; at = data.indexOf("\xFF\xDA", at + 2))
        ++scans;
    return scans;
}

std::optional<QImage> load(const QString &path, QSize keep)
{
    const std::optional<QByteArray> data = FileCheck::readRegularFile(path, FileCheck::kMaxMediaBytes);
    if (!data || jpegScanCount(*data) > kMaxJpegScans)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(*data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (!full.isValid())
        return std::nullopt;
    const qint64 megabytes = (static_cast<qint64>(full.width()) * full.height() * 4) / (1024 * 1024);
    if (QImageReader::allocationLimit() > 0 && megabytes >= QImageReader::allocationLimit())
        return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.width() <= keep.width() && image.height() <= keep.height())
        return image;
    return image.copy(0, 0, std::min(image.width(), keep.width()), std::min(image.height(), keep.height()));
}

} // namespace PictureFile
