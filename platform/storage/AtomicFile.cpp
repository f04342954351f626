#include "platform/storage/AtomicFile.h"

#include "platform/storage/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kSuffix = u".pikora-new";
constexpr int kRandomLength = 8;

// The file that path names after symbolic links, also when it does not exist yet.
QString resolved(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

QString temporaryName(const QString &targetName)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = u'.' + targetName + u'.';
    for (int i = 0; i < kRandomLength; ++i)
        name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return name + kSuffix.toString();
}

int writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += n;
    }
    return 0;
}

int syncFolder(const QByteArray &folder)
{
    const UniqueFd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return errno;
    // File systems that cannot sync a folder say EINVAL; the rename is as safe as they make it.
    if (::fsync(dir.get()) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

} // namespace

namespace AtomicFile {

bool isTemporaryName(const QString &fileName, const QString &targetName)
{
    const QString prefix = u'.' + targetName + u'.';
    if (!fileName.startsWith(prefix) || !fileName.endsWith(kSuffix) ||
        fileName.size() != prefix.size() + kRandomLength + kSuffix.size())
        return false;
    const QStringView middle = QStringView(fileName).sliced(prefix.size(), kRandomLength);
    return std::all_of(middle.begin(), middle.end(),
                       [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); });
}

int replace(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(resolved(path));
    const QString folder = target.absolutePath();
    const QByteArray nativeTarget = QFile::encodeName(target.absoluteFilePath());
    const QByteArray nativeFolder = QFile::encodeName(folder);

    struct stat old {};
    const bool replacing = ::stat(nativeTarget.constData(), &old) == 0;
    // A file the user took the write permission from stays as it is, though
    // the folder would let a new one take its place.
    if (replacing && ::faccessat(AT_FDCWD, nativeTarget.constData(), W_OK, AT_EACCESS) != 0)
        return errno;

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(QDir(folder).filePath(temporaryName(target.fileName())));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    UniqueFd file(fd);

    // Held while the file is ours, so that a start-up clean-up never takes a
    // file still being written for a leftover.
    int error = ::flock(file.get(), LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    // The mode the user gave the file, else the user's alone whatever the umask.
    if (!error && ::fchmod(file.get(), replacing ? old.st_mode & 07777 : 0600) != 0)
        error = errno;
    if (!error)
        error = writeAll(file.get(), bytes);
    if (!error && ::fsync(file.get()) != 0)
        error = errno;
    if (!error && ::rename(temporary.constData(), nativeTarget.constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.constData());
        return error;
    }
    if (const int closed = file.close(); closed != 0)
        return closed;
    return syncFolder(nativeFolder);
}

void removeLeftovers(const QString &path)
{
    const QFileInfo target(resolved(path));
    const QDir folder = target.absoluteDir();
    const QStringList names = folder.entryList({u'.' + target.fileName() + u".*"_s},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!isTemporaryName(name, target.fileName()))
            continue;
        const QByteArray native = QFile::encodeName(folder.filePath(name));
        const UniqueFd file(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        // A lock that is free means that its writer has gone.
        if (file.valid() && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlink(native.constData());
    }
}

} // namespace AtomicFile
