#include "platform/ui/ResourcePng.h"

#include <QImageReader>

namespace OwnImage {

QImage png(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace OwnImage
