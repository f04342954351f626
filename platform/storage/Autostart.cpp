#include "platform/storage/Autostart.h"

#include "platform/storage/AtomicFile.h"

#include "platform/storage/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Escapes a string value of a desktop entry.
QString escapeValue(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'\\')
            out += u"\\\\"_s;
        else if (c == u'\n')
            out += u"\\n"_s;
        else if (c == u'\t')
            out += u"\\t"_s;
        else if (c == u'\r')
            out += u"\\r"_s;
        else
            out += c;
    }
    return out;
}

// One argument of an Exec key: quoted, so that any character of a path is
// taken literally, with % doubled for the field codes.
QString execArgument(const QString &argument)
{
    QString quoted = u"\""_s;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return escapeValue(quoted).replace(u'%', u"%%"_s);
}

QString entryText(const QString &program)
{
    return u"[Desktop Entry]\n"
           u"Type=Application\n"
           u"Name=Pikora\n"
           u"Name[ja]=ピコラ\n"
           u"Comment=Starts the desktop clock at login\n"
           u"Comment[ja]=ログイン時にデスクトップ時計を起動します\n"
           u"Exec=%1\n"
           u"TryExec=%2\n"
           u"Icon=pikora\n"
           u"Terminal=false\n"_s.arg(execArgument(program), escapeValue(program));
}

} // namespace

namespace Autostart {

QString entryPath()
{
    // The XDG base directory rules ignore a relative XDG_CONFIG_HOME.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config)) {
        const QString home = qEnvironmentVariable("HOME");
        if (!QDir::isAbsolutePath(home))
            return {};
        config = home + u"/.config"_s;
    }
    return QDir::cleanPath(config + u"/autostart/pikora.desktop"_s);
}

bool isEnabled()
{
    const QString path = entryPath();
    return !path.isEmpty() && QFileInfo::exists(path);
}

Outcome enable(const QString &program)
{
    const QString path = entryPath();
    if (path.isEmpty())
        return Failure{u"HOME is not an absolute path"_s};
    const QString folder = QFileInfo(path).absolutePath();
    if (!XdgPaths::makeFolder(folder))
        return Failure{u"cannot make the folder %1"_s.arg(folder)};
    // A session that starts while the entry is written finds the old one
    // or the new one, whole.
    if (const int error = AtomicFile::replace(path, entryText(program).toUtf8()); error != 0)
        return Failure{qt_error_string(error)};
    return {};
}

Outcome disable()
{
    const QString path = entryPath();
    if (path.isEmpty())
        return Failure{u"HOME is not an absolute path"_s};
    QFile file(path);
    if (!QFileInfo(path).isSymLink() && !file.exists())
        return {};
    if (!file.remove())
        return Failure{file.errorString()};
    return {};
}

QString runningProgram()
{
    return QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
}

} // namespace Autostart
