#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

// Opening and reading a file that the user or another program named, which
// may be anything (a FIFO, a device, a file swapped for one after a check),
// without ever blocking on it. Paths here are FileName's: a name that is not
// UTF-8 keeps its bytes.
namespace UntrustedFile {

// Pictures and sounds larger than this are refused.
inline constexpr qint64 kMaxMediaBytes = 64LL * 1024 * 1024;

// True when path names a regular file (after symbolic links) of at most maxBytes.
// Folders, devices, FIFOs and sockets are refused without being opened.
[[nodiscard]] bool isRegularFileWithin(const QString &path, qint64 maxBytes);

// A regular file of at most maxBytes opened for reading, closed when it goes;
// not valid() when path names no such file or it cannot be opened. The open
// never blocks on a FIFO or a device that replaced the file after the check.
class OpenFile {
public:
    OpenFile() = default;
    OpenFile(const QString &path, qint64 maxBytes);
    OpenFile(OpenFile &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size) {}
    OpenFile &operator=(OpenFile &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        std::swap(m_size, other.m_size);
        return *this;
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    ~OpenFile();

    [[nodiscard]] bool valid() const { return m_fd >= 0; }
    [[nodiscard]] int fd() const { return m_fd; }
    [[nodiscard]] qint64 size() const { return m_size; }

private:
    int m_fd = -1;
    qint64 m_size = 0;
};

// True when path names a regular file of at most maxBytes that this process
// can open for reading.
[[nodiscard]] bool opensAsRegularFileWithin(const QString &path, qint64 maxBytes);

// Reads a regular file of at most maxBytes without ever blocking on a FIFO or a
// device that replaced it after the check.
[[nodiscard]] std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes);

} // namespace UntrustedFile
