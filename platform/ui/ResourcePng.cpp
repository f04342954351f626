/*
 * Decodes a picture with the format fixed to PNG; a failed read gives a null QImage.
 */
#include "platform/ui/ResourcePng.h"

#include <QImageReader>

namespace ResourcePng {

QImage read(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace ResourcePng
