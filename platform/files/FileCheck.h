#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace FileCheck {

// Pictures and sounds larger than this are refused.
inline constexpr qint64 kMaxMediaBytes = 64LL * 1024 * 1024;

// True when path names a regular file (after symbolic links) of at most maxBytes.
// Folders, devices, FIFOs and sockets are refused without being opened.
[[nodiscard]] bool isRegularFileWithin(const QString &path, qint64 maxBytes);

// True when path names a regular file of at most maxBytes that this process
// can open for reading; the open never blocks on a FIFO or a device that
// replaced the file after the check.
[[nodiscard]] bool opensAsRegularFileWithin(const QString &path, qint64 maxBytes);

// Reads a regular file of at most maxBytes without ever blocking on a FIFO or a
// device that replaced it after the check.
[[nodiscard]] std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes);

} // namespace FileCheck
