#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace PictureFile {

// A progressive JPEG may repeat its scans without end, each one costing a
// pass over the whole picture: more scans than this are refused unread.
inline constexpr int kMaxJpegScans = 300;

// The start-of-scan markers of a JPEG file (0 for other formats). Entropy-coded
// data stuffs every 0xFF byte, so the pair FF DA only stands for a marker.
[[nodiscard]] int jpegScanCount(const QByteArray &data);

// Loads the top-left part of at most keep of a BMP, JPEG, PNG or GIF picture
// (any format Qt reads), since nothing beyond it can show. Only regular files
// within the media size limit are opened. JPEG and PNG pictures of any size
// are decoded only as far as that part; a picture of another format whose
// whole decoded size exceeds Qt's image allocation limit is refused.
[[nodiscard]] std::optional<QImage> load(const QString &path, QSize keep);

} // namespace PictureFile
