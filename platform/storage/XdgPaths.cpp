/*
 * Finds the user's base folders from the environment and creates folders private to the user. Both
 * lookups accept a variable only when it is absolute, but differ otherwise: the configuration
 * folder falls back to one under home, the runtime folder to nothing.
 */
#include "platform/storage/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> absoluteVariable(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty() || !QDir::isAbsolutePath(value))
        return std::nullopt;
    return QDir::cleanPath(value);
}

} // namespace

namespace XdgPaths {

void dropRelative()
{
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        // An empty value is not absolute either, so it is removed too.
        if (qEnvironmentVariableIsSet(name) && !QDir::isAbsolutePath(qEnvironmentVariable(name)))
            qunsetenv(name);
    }
}

QString configHome()
{
    if (const std::optional<QString> set = absoluteVariable("XDG_CONFIG_HOME"))
        return *set;
    return QDir::cleanPath(QDir(QDir::homePath()).absoluteFilePath(u".config"_s));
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
            return false;
        }
        // With /a/b the rounds make /a, then /a/b, where slash is -1. Leaving here keeps the
        // search from starting over at index 0.
        if (slash < 0)
            break;
    }
    // EEXIST also arises for a plain file in the way, so this check is what proves a folder; a
    // link to one counts.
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
