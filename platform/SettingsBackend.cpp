#include "platform/SettingsBackend.h"

#include "platform/FileCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Room that a rewrite of a small settings file needs besides its own size.
constexpr qint64 kWriteHeadroomBytes = 64 * 1024;

// Which file a path names right now; a write through a temporary file and a
// rename gives the path a new inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

bool replacedSince(const QString &path, const std::optional<FileIdentity> &before)
{
    const std::optional<FileIdentity> now = identityOf(path);
    return now.has_value() && now != before;
}

// An existing path that QSettings must not open: it would block on a FIFO or
// a device, or fail on a folder.
bool existsAsNonRegular(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool writableByUs(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

std::optional<QString> textOf(const QVariant &value)
{
    // An unquoted "12,34" in the file comes back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        return value.toString();
    // "@Rect(...)" and the like are not settings of ours.
    return std::nullopt;
}

QString cannotSave(const QString &path, const QString &why)
{
    return u"設定をファイル「%1」に保存できませんでした。%2"_s.arg(QDir::toNativeSeparators(path), why);
}

QString cannotRemove(const QString &path, const QString &why)
{
    return u"設定ファイル「%1」を削除できませんでした。%2"_s.arg(QDir::toNativeSeparators(path), why);
}

} // namespace

IniSettingsFile::IniSettingsFile(QString path) : m_path(std::move(path)) {}

QString IniSettingsFile::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Pikora/Pikora.ini"_s;
}

bool IniSettingsFile::readable() const
{
    return FileCheck::isRegularFileWithin(m_path, kMaxFileBytes);
}

QString IniSettingsFile::failureReason() const
{
    const QFileInfo file(m_path);
    const QString folder = file.absolutePath();
    const QFileInfo folderInfo(folder);

    if (file.isDir())
        return u"ファイルの場所に同じ名前のフォルダーがあります。"_s;
    if (existsAsNonRegular(m_path))
        return u"通常のファイルではありません。"_s;
    if (!folderInfo.isDir())
        return u"フォルダー「%1」を作成できません。"_s.arg(QDir::toNativeSeparators(folder));

    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.isReadOnly())
        return u"ディスクが読み取り専用です。"_s;
    if (!writableByUs(folder) || (file.exists() && !writableByUs(m_path)))
        return u"書き込む権限がありません。"_s;
    if (storage.isValid() && storage.bytesAvailable() < file.size() + kWriteHeadroomBytes)
        return u"ディスクの空き容量が足りません。"_s;
    return u"ファイルに書き込めません。"_s;
}

std::optional<QString> IniSettingsFile::read(const QString &section, const QString &key) const
{
    // Checked before QSettings opens the path: it would wait forever on a FIFO.
    if (!readable())
        return std::nullopt;
    QSettings settings(m_path, QSettings::IniFormat);
    settings.beginGroup(section);
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    return textOf(value);
}

std::optional<QString> IniSettingsFile::write(const QString &section, const QString &key, const QString &value)
{
    if (existsAsNonRegular(m_path))
        return cannotSave(m_path, failureReason());
    // QSettings would load all of it for the rewrite, and it would still be
    // too large to be read back.
    if (QFileInfo(m_path).size() > kMaxFileBytes)
        return cannotSave(m_path, u"ファイルが大きすぎます（1 MB を超えています）。"_s);
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return cannotSave(m_path, failureReason());

    const std::optional<FileIdentity> before = identityOf(m_path);
    // A fresh QSettings per write: status() keeps its first error, so an old
    // one could not tell whether this write reached the disk.
    QSettings settings(m_path, QSettings::IniFormat);
    // Never fall back to rewriting the file in place, which a kill could cut short.
    settings.setAtomicSyncRequired(true);
    settings.beginGroup(section);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();

    const QSettings::Status status = settings.status();
    if (status == QSettings::NoError)
        return std::nullopt;
    // Unreadable lines in the old file are reported as a format error even
    // when the rewrite succeeds, and that first error hides any later access
    // error: a new file in place of the old one is what tells.
    if (status == QSettings::FormatError && replacedSince(m_path, before))
        return std::nullopt;
    return cannotSave(m_path, failureReason());
}

std::optional<QString> IniSettingsFile::removeAll()
{
    if (!QFileInfo::exists(m_path))
        return std::nullopt;
    if (existsAsNonRegular(m_path) || !QFile::remove(m_path))
        return cannotRemove(m_path, failureReason());
    return std::nullopt;
}
