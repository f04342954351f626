#pragma once

#include <QByteArray>

#include <utility>

#include <fcntl.h>
#include <unistd.h>

// An empty file named by its bytes (a name that need not be UTF-8), removed
// when it goes: QTemporaryDir removes only what Qt can name.
class NativeFile {
public:
    explicit NativeFile(QByteArray path) : m_path(std::move(path))
    {
        const int fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        m_made = fd >= 0;
        if (m_made)
            ::close(fd);
    }
    ~NativeFile()
    {
        if (m_made)
            ::unlink(m_path.constData());
    }
    NativeFile(const NativeFile &) = delete;
    NativeFile &operator=(const NativeFile &) = delete;

    [[nodiscard]] bool made() const { return m_made; }

private:
    QByteArray m_path;
    bool m_made = false;
};
