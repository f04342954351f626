#include "platform/storage/XdgPaths.h"

#include <QDir>
#include <QFileInfo>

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

std::optional<QString> runtimeDir()
{
    const std::optional<QString> set = absoluteVariable("XDG_RUNTIME_DIR");
    if (!set || !QFileInfo(*set).isDir())
        return std::nullopt;
    return set;
}

} // namespace XdgPaths
