/*
 * Holds a lock file whose name combines the user id and the display, so instances on different
 * displays do not exclude each other.
 */
#include "platform/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace {

QString displayName()
{
    // The first non-empty variable wins: with both set, the Wayland name is used.
    for (const char *var : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const QString value = qEnvironmentVariable(var);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("none");
}

QString safeFileNamePart(QString text)
{
    // Keeps the name a single path component: ":0" becomes "_0", and a slash cannot point into
    // another folder.
    for (QChar &c : text) {
        if (!c.isLetterOrNumber() && c != u'.' && c != u'-')
            c = u'_';
    }
    return text;
}

} // namespace

SingleInstance::SingleInstance() = default;

QString SingleInstance::lockPath()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    const QString name = QStringLiteral("pikora-%1-%2.lock")
                             .arg(QString::number(::getuid()), safeFileNamePart(displayName()));
    return QDir(folder).filePath(name);
}

bool SingleInstance::tryAcquire()
{
    m_lock = std::make_unique<QLockFile>(lockPath());
    // A lock whose owner process is gone counts as stale at once.
    m_lock->setStaleLockTime(0);
    // A timeout of 0 answers at once instead of waiting for the holder.
    return m_lock->tryLock(0);
}
