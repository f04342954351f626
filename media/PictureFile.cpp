#include "media/PictureFile.h"

#include "media/PngFile.h"
#include "platform/files/UntrustedFile.h"

#include <QBuffer>
#include <QImageReader>

#include <limits>

namespace PictureFile {

namespace {

// A picture of this many pixels or more is beyond Qt's allocation limit for
// a reader that decodes it whole.
qint64 wholePixelLimit()
{
    const int megabytes = QImageReader::allocationLimit();
    return megabytes > 0 ? qint64{megabytes} * 1024 * 1024 / 4 : std::numeric_limits<qint64>::max();
}

} // namespace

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
    const std::optional<QByteArray> data = UntrustedFile::readRegularFile(path, UntrustedFile::kMaxMediaBytes);
    if (!data || jpegScanCount(*data) > kMaxJpegScans)
        return std::nullopt;
    if (PngFile::isPng(*data))
        return PngFile::topLeft(*data, keep, wholePixelLimit());
    QBuffer buffer;
    buffer.setData(*data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (!full.isValid())
        return std::nullopt;
    const QRect shown(QPoint(0, 0), full.boundedTo(keep));
    // Qt's JPEG reader decodes the rows down to the clip's bottom and keeps
    // only the clip; the other readers decode the whole picture first.
    if (reader.format() == "jpeg")
        reader.setClipRect(shown);
    else if (qint64{full.width()} * full.height() >= wholePixelLimit())
        return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image.size() == shown.size() ? image : image.copy(shown);
}

} // namespace PictureFile
