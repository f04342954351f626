#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace PictureFile {

// Loads a BMP, JPEG or GIF picture (any format Qt reads). Only regular files
// within the media size limit are opened, and a picture whose decoded size
// exceeds Qt's image allocation limit is refused. Only the top-left part of at
// most keep is kept, since nothing beyond it can show.
[[nodiscard]] std::optional<QImage> load(const QString &path, QSize keep);

} // namespace PictureFile
