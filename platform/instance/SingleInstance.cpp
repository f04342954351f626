#include "platform/instance/SingleInstance.h"

#include "platform/storage/UniqueFd.h"
#include "platform/storage/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// "[protocol/][host]:display[.screen]" to "host:display".
QString normalisedX(QString name)
{
    if (const qsizetype slash = name.indexOf(u'/'); slash >= 0 && slash < name.lastIndexOf(u':'))
        name = name.sliced(slash + 1);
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

// A folder that only this user can put files in: a folder (not a link to
// one), the user's, and not writable by the group or others.
bool isOwnPrivateFolder(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

QString folderName(int index)
{
    const QString base = u"pikora-"_s + QString::number(::geteuid());
    return index == 0 ? base : base + u'.' + QString::number(index);
}

} // namespace

QStringList SingleInstance::ownFolders()
{
    QStringList folders;
    if (const std::optional<QString> config = XdgPaths::configHome())
        folders.append(QDir(*config).filePath(u"Pikora"_s));
    if (const std::optional<QString> cache = XdgPaths::cacheHome())
        folders.append(*cache);
    return folders;
}

SingleInstance::SingleInstance(QStringList fallbacks) : m_fallbacks(std::move(fallbacks))
{
    const QString display =
        displayKey(qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"));
    // Percent-encoded, so that no two displays share a file name.
    m_name = u"pikora-%1-%2.lock"_s.arg(QString::number(::getuid()),
                                       QString::fromLatin1(QUrl::toPercentEncoding(display)));
    if (const std::optional<QString> runtime = XdgPaths::runtimeDir()) {
        m_path = QDir(*runtime).filePath(m_name);
    } else {
        m_tempFolder = QDir(QDir::tempPath()).absolutePath();
        m_path = QDir(QDir(*m_tempFolder).filePath(folderName(0))).filePath(m_name);
    }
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

int SingleInstance::openOwnFolder()
{
    const UniqueFd temp(::open(QFile::encodeName(*m_tempFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (temp.get() < 0)
        return -1;
    // The first name that is the user's own folder wins, so that every
    // start finds the same one; without one, the first free name is made.
    for (int round = 0; round < 2; ++round) {
        int free = -1;
        for (int index = 0; index < kFolderNames; ++index) {
            const QByteArray name = QFile::encodeName(folderName(index));
            UniqueFd folder(::openat(temp.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (folder.get() >= 0 && isOwnPrivateFolder(folder.get())) {
                m_path = QDir(QDir(*m_tempFolder).filePath(folderName(index))).filePath(m_name);
                return folder.release();
            }
            if (folder.get() < 0 && errno == ENOENT && free < 0)
                free = index;
        }
        if (free < 0)
            return -1;
        // Another start may make it at the same moment: then it is found in the next round.
        const QByteArray name = QFile::encodeName(folderName(free));
        if (::mkdirat(temp.get(), name.constData(), 0700) != 0 && errno != EEXIST)
            return -1;
    }
    return -1;
}

int SingleInstance::openFallbackFolder()
{
    for (const QString &path : std::as_const(m_fallbacks)) {
        if (!XdgPaths::makeFolder(path))
            continue;
        UniqueFd folder(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() >= 0 && isOwnPrivateFolder(folder.get())) {
            m_path = QDir(path).filePath(m_name);
            return folder.release();
        }
    }
    return -1;
}

bool SingleInstance::heldInAFallback() const
{
    for (const QString &folder : m_fallbacks) {
        const QByteArray native = QFile::encodeName(QDir(folder).filePath(m_name));
        const UniqueFd file(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat st {};
        if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            return true;
    }
    return false;
}

bool SingleInstance::tryAcquire()
{
    int fd = -1;
    if (m_tempFolder) {
        // A clock whose lock had to go to a fallback keeps it there, whatever
        // names in the temporary folder another user has freed since.
        if (heldInAFallback())
            return false;
        const UniqueFd folder([this] {
            const int own = openOwnFolder();
            return own >= 0 ? own : openFallbackFolder();
        }());
        if (folder.get() < 0) {
            warn(m_path, "no folder of this user's own can be made in the temporary folder or the home folder");
            return true;
        }
        const QByteArray name = QFile::encodeName(m_name);
        fd = ::openat(folder.get(), name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    } else {
        const QByteArray native = QFile::encodeName(m_path);
        // Its content does not matter; a lock may be taken on a file opened for reading.
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
            fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    }
    if (fd < 0) {
        warn(m_path, std::strerror(errno));
        return true;
    }
    // Only a file of the user's own is a lock: a FIFO, a device or another
    // user's file in its place could be held by anyone.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        warn(m_path, "something else than a file of this user's is in its place");
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_fd = fd;
        return true;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return false;
    warn(m_path, std::strerror(error));
    return true;
}
