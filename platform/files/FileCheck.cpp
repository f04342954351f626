#include "platform/files/FileCheck.h"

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

namespace {

// A file opened for reading, closed when it goes; fd is -1 when the file is
// not a regular file of at most maxBytes.
struct RegularFile {
    RegularFile(const QString &path, qint64 maxBytes)
    {
        if (!isRegularFileWithin(path, maxBytes))
            return;
        // O_NONBLOCK keeps open() from waiting for a writer on a FIFO that took
        // the file's place after the check; fstat then looks at what was opened.
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes) {
            size = st.st_size;
        } else if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~RegularFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    int fd = -1;
    qint64 size = 0;
};

} // namespace

bool opensAsRegularFileWithin(const QString &path, qint64 maxBytes)
{
    return RegularFile(path, maxBytes).fd >= 0;
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes)
{
    const RegularFile file(path, maxBytes);
    if (file.fd < 0)
        return std::nullopt;
    QByteArray data;
    data.resize(static_cast<qsizetype>(file.size));
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(file.fd, data.data() + done, static_cast<size_t>(data.size() - done));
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
