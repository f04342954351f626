/*
 * Accepts a path only when it leads to a regular file within a size limit. One function asks by
 * path and opens nothing; the other opens first and tests the descriptor, so the file checked is
 * the file read.
 */
#include "platform/FileCheck.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileCheck {

bool isRegularFileWithin(const QString &path, qint64 maxBytes)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && st.st_size <= maxBytes;
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes)
{
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps open() from waiting for a writer on a FIFO; fstat then
    // looks at what was really opened.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes)
        return std::nullopt;

    QByteArray data;
    data.resize(static_cast<qsizetype>(st.st_size));
    qsizetype done = 0;
    // read() may deliver less than asked, so it repeats until the size seen by fstat is reached.
    // If a file of 100 bytes shrinks to 60 meanwhile, read() gives 0 and the buffer is cut to 60.
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, static_cast<size_t>(data.size() - done));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
    }
    data.truncate(done);
    return data;
}

} // namespace FileCheck
