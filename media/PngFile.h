#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

// PNG pictures read with libpng row by row, so that only the rows that can
// show are decoded: Qt's reader decodes the whole picture first.
namespace PngFile {

[[nodiscard]] bool isPng(const QByteArray &data);

// The top-left part of at most keep of a PNG picture, as 8-bit RGBA whatever
// the file's colour type and depth. An interlaced picture spreads its first
// rows over the whole file, so it is decoded through to its last pass, and
// refused when it holds pixelLimit pixels or more. nullopt for a broken file.
[[nodiscard]] std::optional<QImage> topLeft(const QByteArray &data, QSize keep, qint64 pixelLimit);

} // namespace PngFile
