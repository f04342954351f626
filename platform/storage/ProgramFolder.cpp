#include "platform/storage/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ProgramFolder {

QString executables()
{
    return QCoreApplication::applicationDirPath();
}

QString path()
{
    // Installed, the executables lie in <prefix>/libexec/pikora and the
    // files the program reads in <prefix>/share/pikora; in the build tree
    // they lie together.
    const QString folder = executables();
    if (!folder.endsWith(u'/' + QLatin1StringView(PIKORA_INSTALLED_PROGRAM_DIR)))
        return folder;
    const QFileInfo data(QDir(folder).filePath(QLatin1StringView(PIKORA_DATA_FROM_PROGRAM)));
    return data.isDir() ? QDir::cleanPath(data.absoluteFilePath()) : folder;
}

} // namespace ProgramFolder
