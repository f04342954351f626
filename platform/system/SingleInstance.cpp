/*
 * Keeps a second clock off the same display with an exclusive flock that is tried without waiting.
 * The constructor only works out the file's path; tryAcquire() opens and locks it, and the open
 * descriptor in m_fd carries the lock until the destructor closes it. The file itself stays in
 * place, as the lock and not the file's existence marks a running clock.
 */
#include "platform/system/SingleInstance.h"

#include "platform/storage/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// "[protocol/][host]:display[.screen]" to "host:display".
QString normalisedX(QString name)
{
    // Only a slash before the last colon ends a protocol: "tcp/box:1.0" becomes "box:1".
    if (const qsizetype slash = name.indexOf(u'/'); slash >= 0 && slash < name.lastIndexOf(u':'))
        name = name.sliced(slash + 1);
    // The last colon, since a host may contain colons itself: "::1:0" is host "::1", display 0.
    const qsizetype colon = name.lastIndexOf(u':');
    if (colon < 0)
        return name;
    QString host = name.left(colon);
    if (host == u"unix")
        host.clear();
    QString number = name.sliced(colon + 1);
    if (const qsizetype dot = number.indexOf(u'.'); dot >= 0)
        number.truncate(dot);
    return host + u':' + number;
}

void warn(const QString &path, const char *why)
{
    qWarning("pikora: the single-instance lock %s cannot be made (%s); starting without it",
             qPrintable(QDir::toNativeSeparators(path)), why);
}

} // namespace

SingleInstance::SingleInstance()
{
    // The temp folder may be shared between users, hence the user id in the name.
    const QString folder = XdgPaths::runtimeDir().value_or(QDir(QDir::tempPath()).absolutePath());
    const QString display =
        displayKey(qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"));
    // Percent-encoded, so that no two displays share a file name.
    const QString name = u"pikora-%1-%2.lock"_s.arg(QString::number(::getuid()),
                                                   QString::fromLatin1(QUrl::toPercentEncoding(display)));
    // User 1000 on ":0" gets "pikora-1000-%3A0.lock".
    m_path = QDir(folder).filePath(name);
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SingleInstance::displayKey(const QString &xDisplay, const QString &waylandDisplay)
{
    if (!xDisplay.isEmpty())
        return normalisedX(xDisplay);
    if (!waylandDisplay.isEmpty())
        return u"wayland:"_s + waylandDisplay;
    return u"none"_s;
}

bool SingleInstance::tryAcquire()
{
    const QByteArray native = QFile::encodeName(m_path);
    // Its content does not matter; a lock may be taken on a file opened for reading.
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    // An existing file that cannot be written can still be locked through a read-only descriptor.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        warn(m_path, std::strerror(errno));
        return true;
    }
    // O_CLOEXEC matters here: a started program that inherited the descriptor would keep the lock
    // after the clock ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_fd = fd;
        return true;
    }
    // Saved first, because close() may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return false;
    warn(m_path, std::strerror(error));
    return true;
}
