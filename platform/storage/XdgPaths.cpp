/*
 * Finds the user's home, config, cache and runtime folders and makes folders private to the user.
 * A lookup takes its variable when that is absolute; for config and cache it falls back to a
 * subfolder of home(), which turns to the user database when HOME gives nothing. Results are not
 * cached, so a variable changed by dropRelative() or leaveConfigHome() shows in the next lookup.
 */
#include "platform/storage/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> absoluteVariable(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty() || !QDir::isAbsolutePath(value))
        return std::nullopt;
    return QDir::cleanPath(value);
}

// The home folder that the user database gives this user.
std::optional<QString> databaseHome()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit; 4096 is then only a starting size.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
    struct passwd entry {};
    struct passwd *found = nullptr;
    int error = 0;
    // ERANGE means the entry's strings did not fit. The buffer doubles up to 1 MiB, eight times
    // from 4096, so a broken database cannot make it grow without end.
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (std::size_t{1} << 20))
        buffer.resize(buffer.size() * 2);
    // An unknown user is no error: the call returns 0 and leaves found null.
    if (error != 0 || !found || !entry.pw_dir)
        return std::nullopt;
    const QString folder = QFile::decodeName(entry.pw_dir);
    if (!QDir::isAbsolutePath(folder))
        return std::nullopt;
    return QDir::cleanPath(folder);
}

std::optional<QString> belowHome(const char *variable, const QString &fallback)
{
    if (const std::optional<QString> set = absoluteVariable(variable))
        return set;
    if (const std::optional<QString> folder = XdgPaths::home())
        return QDir(*folder).filePath(fallback);
    return std::nullopt;
}

} // namespace

namespace XdgPaths {

void dropRelative()
{
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        // An empty value is not absolute either, so it is removed as well.
        if (qEnvironmentVariableIsSet(name) && !QDir::isAbsolutePath(qEnvironmentVariable(name)))
            qunsetenv(name);
    }
}

std::optional<QString> home()
{
    if (const std::optional<QString> set = absoluteVariable("HOME"))
        return set;
    return databaseHome();
}

std::optional<QString> configHome()
{
    return belowHome("XDG_CONFIG_HOME", u".config"_s);
}

void leaveConfigHome()
{
    // Not a folder: every look below it fails at once, and nothing can be made there.
    qputenv("XDG_CONFIG_HOME", "/dev/null");
}

std::optional<QString> cacheHome()
{
    return belowHome("XDG_CACHE_HOME", u".cache"_s);
}

bool makeFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // Each folder from the top down: "/a", "/a/b", ...
    for (qsizetype slash = clean.indexOf(u'/', 1); ; slash = clean.indexOf(u'/', slash + 1)) {
        const QByteArray native = QFile::encodeName(slash < 0 ? clean : clean.left(slash));
        if (::mkdir(native.constData(), 0700) == 0) {
            // The umask may have taken the user's own bits away.
            if (::chmod(native.constData(), 0700) != 0)
                return false;
        } else if (errno != EEXIST) {
            // EEXIST may also mean a plain file; the stat at the end, which follows links, settles
            // that for the full path.
            return false;
        }
        if (slash < 0)
            break;
    }
    struct stat st {};
    return ::stat(QFile::encodeName(clean).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<QString> runtimeDir()
{
    const std::optional<QString> set = absoluteVariable("XDG_RUNTIME_DIR");
    if (!set || !QFileInfo(*set).isDir())
        return std::nullopt;
    return set;
}

} // namespace XdgPaths
