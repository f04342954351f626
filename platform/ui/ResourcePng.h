#pragma once

#include <QImage>
#include <QString>

// The program's own pictures: PNG files among its Qt resources (":/...").
namespace ResourcePng {

// Read by the PNG reader alone. A reader left to find the format itself
// loads every installed image plugin to ask it first.
[[nodiscard]] QImage read(const QString &path);

} // namespace ResourcePng
