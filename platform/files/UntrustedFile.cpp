/*
 * Opens and reads a file by path only when it is a regular file within a size limit. OpenFile
 * checks the path, opens it and then checks the descriptor, because the path may name something
 * else by then. The two functions after it build on OpenFile and see a refusal as an m_fd of -1.
 */
#include "platform/files/UntrustedFile.h"

#include "platform/files/FileName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UntrustedFile {

bool isRegularFileWithin(const QString &path, qint64 maxBytes)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    if (::stat(FileName::encode(path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && st.st_size <= maxBytes;
}

OpenFile::OpenFile(const QString &path, qint64 maxBytes)
{
    if (!isRegularFileWithin(path, maxBytes))
        return;
    // O_NONBLOCK keeps open() from waiting for a writer on a FIFO that took
    // the file's place after the check; fstat then looks at what was opened.
    m_fd = ::open(FileName::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes) {
        m_size = st.st_size;
    } else if (m_fd >= 0) {
        ::close(std::exchange(m_fd, -1));
    }
}

OpenFile::~OpenFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool opensAsRegularFileWithin(const QString &path, qint64 maxBytes)
{
    return OpenFile(path, maxBytes).valid();
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes)
{
    const OpenFile file(path, maxBytes);
    if (!file.valid())
        return std::nullopt;
    QByteArray data;
    // The size taken at opening fixes the buffer, so a file that grows meanwhile is read only that
    // far.
    data.resize(static_cast<qsizetype>(file.size()));
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(file.fd(), data.data() + done, static_cast<size_t>(data.size() - done));
        // An error discards what was read, while an early end, as when the file shrank, keeps it.
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
    }
    data.truncate(done);
    return data;
}

} // namespace UntrustedFile
