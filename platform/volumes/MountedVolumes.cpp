#include "platform/volumes/MountedVolumes.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kRoot = u"/";

struct MountEntry {
    QString mountPoint;
    QByteArray fileSystemType;
    QByteArray source;
};

// Mount points escape blanks, tabs, new lines and backslashes as octal (\040).
QString unescaped(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += static_cast<char>(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

// A line: ID, parent ID, major:minor, root, mount point, options, optional
// fields, "-", file system type, source, super options.
std::optional<MountEntry> parseLine(const QByteArray &line)
{
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype separator = fields.indexOf(QByteArrayLiteral("-"));
    if (separator < 6 || separator + 2 >= fields.size())
        return std::nullopt;
    return MountEntry{unescaped(fields[4]), fields[separator + 1], fields[separator + 2]};
}

// File systems whose source lies elsewhere: even a local-looking source is not
// read without asking over the network.
bool isNetworkType(const QByteArray &type)
{
    static const QList<QByteArray> kNetwork{"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs",
                                            "ceph", "glusterfs", "fuse.glusterfs", "9p", "afs", "davfs",
                                            "fuse.rclone", "fuse.s3fs", "ncpfs", "lustre"};
    return kNetwork.contains(type);
}

// Local block devices and removable media; read-only images such as snap
// packages (squashfs on loop devices) are not places to keep files.
bool isDrive(const MountEntry &entry)
{
    return entry.source.startsWith("/dev/") && !isNetworkType(entry.fileSystemType)
            && entry.fileSystemType != "squashfs";
}

bool caseInsensitiveLess(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace

QStringList MountedVolumes::rootsFromMountInfo(const QByteArray &mountInfo)
{
    QStringList others;
    for (const QByteArray &line : mountInfo.split('\n')) {
        const std::optional<MountEntry> entry = parseLine(line);
        if (entry && entry->mountPoint != kRoot && isDrive(*entry) && !others.contains(entry->mountPoint))
            others << entry->mountPoint;
    }
    std::sort(others.begin(), others.end(), caseInsensitiveLess);
    return QStringList{kRoot.toString()} + others;
}

QStringList MountedVolumes::roots() const
{
#ifdef Q_OS_LINUX
    QFile table(u"/proc/self/mountinfo"_s);
    if (!table.open(QIODevice::ReadOnly))
        return {kRoot.toString()};
    // Nothing on a mount point is looked at here: a drive that hangs would
    // hold up the interface. A file bind-mounted from a local disk (as
    // containers do with /etc/hosts) is listed, and is not ready when chosen.
    return rootsFromMountInfo(table.readAll());
#else
    QStringList found;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady())
            found << volume.rootPath();
    }
    return found;
#endif
}

bool MountedVolumes::isReady(const QString &root) const
{
    if (!QFileInfo(root).isDir())
        return false;
    // "." is among the entries of any folder that can be read.
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System);
    return entries.hasNext();
}
