#include "platform/storage/Autostart.h"

#include "platform/storage/AtomicFile.h"

#include "platform/storage/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kEntryName = "pikora.desktop";
constexpr auto kProgramName = "pikora";
// A desktop entry larger than this is nobody's autostart entry.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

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

// Undoes escapeValue, and \s for a space.
QString unescapeValue(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case u's': out += u' '; break;
        case u'n': out += u'\n'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        case u'\\': out += u'\\'; break;
        default: out += u'\\'; out += value[i]; break;
        }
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

QString entryText(const QString &program, bool hidden)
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
           u"Terminal=false\n"
           u"%3"_s.arg(execArgument(program), escapeValue(program), hidden ? u"Hidden=true\n"_s : QString());
}

// The keys of an entry's [Desktop Entry] group, the first of a key
// counting; nullopt when the entry is no regular file (a FIFO would block
// the read) or cannot be read.
std::optional<QHash<QString, QString>> readEntry(const QString &path)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || info.size() > kMaxEntryBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QHash<QString, QString> keys;
    bool inGroup = false;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == u"[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inGroup || line.startsWith(u'#') || equals < 1)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return keys;
}

bool isTrue(const QString &value)
{
    return value == u"true" || value == u"True" || value == u"1";
}

bool isFalse(const QString &value)
{
    return value == u"false" || value == u"False" || value == u"0";
}

// A TryExec found: an absolute path to an executable file, or a name of one
// on PATH.
bool tryExecFound(const QString &tryExec)
{
    if (QDir::isAbsolutePath(tryExec)) {
        const QFileInfo file(tryExec);
        return file.isFile() && file.isExecutable();
    }
    return !QStandardPaths::findExecutable(tryExec).isEmpty();
}

// OnlyShowIn and NotShowIn against the session's desktops.
bool shownInSession(const QHash<QString, QString> &keys)
{
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    const auto listed = [&keys, &desktops](const QString &key) {
        const QStringList names = keys.value(key).split(u';', Qt::SkipEmptyParts);
        return std::any_of(desktops.begin(), desktops.end(),
                           [&names](const QString &desktop) { return names.contains(desktop); });
    };
    if (keys.contains(u"OnlyShowIn"_s) && !keys.value(u"OnlyShowIn"_s).isEmpty())
        return listed(u"OnlyShowIn"_s);
    return !listed(u"NotShowIn"_s);
}

bool starts(const QString &path)
{
    const std::optional<QHash<QString, QString>> keys = readEntry(path);
    if (!keys || keys->value(u"Exec"_s).isEmpty() || isTrue(keys->value(u"Hidden"_s))
        || isFalse(keys->value(u"X-GNOME-Autostart-enabled"_s)))
        return false;
    const QString tryExec = unescapeValue(keys->value(u"TryExec"_s));
    if (!tryExec.isEmpty() && !tryExecFound(tryExec))
        return false;
    return shownInSession(*keys);
}

// The system-wide autostart folders, most important first.
QStringList systemFolders()
{
    QStringList folders;
    for (const QString &dir : qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            folders.append(QDir::cleanPath(dir + u"/autostart"_s));
    }
    if (folders.isEmpty())
        folders.append(u"/etc/xdg/autostart"_s);
    return folders;
}

// The system-wide entry a session reads when the user has none.
QString systemEntry()
{
    for (const QString &folder : systemFolders()) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(kEntryName));
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

Outcome writeEntry(const QString &program, bool hidden)
{
    const QString path = Autostart::entryPath();
    if (path.isEmpty())
        return Failure{u"HOME is not an absolute path"_s};
    const QString folder = QFileInfo(path).absolutePath();
    if (!XdgPaths::makeFolder(folder))
        return Failure{u"cannot make the folder %1"_s.arg(folder)};
    // A session that starts while the entry is written finds the old one
    // or the new one, whole.
    if (const int error = AtomicFile::replace(path, entryText(program, hidden).toUtf8()); error != 0)
        return Failure{qt_error_string(error)};
    return {};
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
    return QDir::cleanPath(config + u"/autostart/"_s + QString::fromLatin1(kEntryName));
}

State state()
{
    const QString user = entryPath();
    const QString entry = !user.isEmpty() && QFileInfo(user).exists() ? user : systemEntry();
    if (entry.isEmpty())
        return {};
    return {starts(entry), entry};
}

Outcome enable(const QString &program)
{
    return writeEntry(program, false);
}

Outcome disable(const QString &program)
{
    const QString system = systemEntry();
    if (!system.isEmpty() && starts(system))
        return writeEntry(program, true);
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

QString launchName()
{
    const QString running = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
    const QString onPath = QStandardPaths::findExecutable(QString::fromLatin1(kProgramName));
    if (!onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == running)
        return QString::fromLatin1(kProgramName);
    return running;
}

} // namespace Autostart
