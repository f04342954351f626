/*
 * Builds the helper's path and packs a picture into the bytes in which it travels between
 * processes. encodePicture() writes a header and then the pixel rows from the top; decodePicture()
 * checks the header and the total length before it allocates an image. Both use the same constants
 * and native byte order, so a change to the layout must be made in both.
 */
#include "platform/files/MediaHelper.h"

#include <QDir>

#include <array>
#include <cstring>

namespace MediaHelper {

namespace {

constexpr quint32 kPictureMagic = 0x314b5050; // "PPK1" in memory on little-endian machines

} // namespace

QString executablePath(const QString &executableFolder)
{
    return QDir(executableFolder).filePath(QString::fromLatin1(kExecutableName));
}

QByteArray encodePicture(const QImage &image)
{
    // A null image gives a header with zero sizes, which decodePicture() refuses.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const std::array<quint32, 3> header{kPictureMagic, static_cast<quint32>(pixels.width()),
                                        static_cast<quint32>(pixels.height())};
    QByteArray data(reinterpret_cast<const char *>(header.data()), kPictureHeaderBytes);
    const qsizetype rowBytes = qsizetype{pixels.width()} * 4;
    for (int y = 0; y < pixels.height(); ++y)
        data.append(reinterpret_cast<const char *>(pixels.constScanLine(y)), rowBytes);
    return data;
}

std::optional<QImage> decodePicture(const QByteArray &data)
{
    if (data.size() < kPictureHeaderBytes)
        return std::nullopt;
    std::array<quint32, 3> header{};
    std::memcpy(header.data(), data.constData(), kPictureHeaderBytes);
    const auto [magic, width, height] = header;
    // Checked before the sizes are multiplied, which keeps the pixel data to at most 275 x 4 x 116
    // = 127600 bytes.
    if (magic != kPictureMagic || width < 1 || height < 1 || width > quint32(kPictureKeep.width())
        || height > quint32(kPictureKeep.height()))
        return std::nullopt;
    const qsizetype rowBytes = qsizetype(width) * 4;
    // A 2 x 3 picture must be exactly 12 + 8 x 3 = 36 bytes, so the row copies below stay inside
    // data.
    if (data.size() != kPictureHeaderBytes + rowBytes * qsizetype(height))
        return std::nullopt;
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull())
        return std::nullopt;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), data.constData() + kPictureHeaderBytes + rowBytes * y, size_t(rowBytes));
    return image;
}

} // namespace MediaHelper
