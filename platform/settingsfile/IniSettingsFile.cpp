/*
 * Keeps settings as text in one INI file and words each failure for the user. Reads share a parsed
 * copy in m_parsed, reused as long as stat() reports the same file identity. A commit ignores that
 * copy: it parses the file afresh, applies the values in memory and replaces the file in one step.
 * Commit and removal both clear the copy before they change the file, so the next read starts from
 * disk.
 */
#include "platform/settingsfile/IniSettingsFile.h"

#include "platform/storage/AtomicFile.h"
#include "platform/files/FileCheck.h"
#include "platform/storage/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Room that a rewrite of a small settings file needs besides its own size.
constexpr qint64 kWriteHeadroomBytes = 64 * 1024;

// An existing path that must not be opened as the settings file: it would
// block on a FIFO or a device, or fail on a folder.
bool existsAsNonRegular(const QString &path)
{
    // stat() follows symbolic links, so a link to a regular file passes. A missing path gives
    // false, which lets a first commit go on.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool accessibleByUs(const QString &path, int mode)
{
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

Failure cannotSave(const QString &path, const QString &why)
{
    // Both arguments go in with one arg() call, so a path that itself contains %2 is not filled in
    // a second time.
    return {u"設定をファイル「%1」に保存できませんでした。%2"_s.arg(QDir::toNativeSeparators(path), why)};
}

Failure cannotRemove(const QString &path, const QString &why)
{
    return {u"設定ファイル「%1」を削除できませんでした。%2"_s.arg(QDir::toNativeSeparators(path), why)};
}

QString tooLarge()
{
    return u"ファイルが大きすぎます（1 MB を超えています）。"_s;
}

} // namespace

IniSettingsFile::IniSettingsFile(QString path) : m_path(std::move(path)) {}

QString IniSettingsFile::defaultPath()
{
    return XdgPaths::configHome() + u"/Pikora/Pikora.ini"_s;
}

void IniSettingsFile::removeLeftovers() const
{
    AtomicFile::removeLeftovers(m_path);
}

QString IniSettingsFile::failureReason(int error) const
{
    // The first match wins, so the order matters: a folder is also not a regular file and would
    // get the vaguer message if tested second. An error of 0 means no errno is at hand, and the
    // present state of the path decides.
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
    if (error == EROFS || (storage.isValid() && storage.isReadOnly()))
        return u"ディスクが読み取り専用です。"_s;
    // access() is asked as well as errno, since some callers pass 0. A file that does not exist
    // yet is left out, as the test would fail for it.
    if (error == EACCES || error == EPERM || !accessibleByUs(folder, W_OK) ||
        (file.exists() && !accessibleByUs(m_path, R_OK | W_OK)))
        return u"書き込む権限がありません。"_s;
    // The new copy is written beside the old one, so both need room: with a 10,000-byte file, less
    // than 75,536 free bytes counts as full. isValid() comes first because an invalid storage
    // reports -1 bytes, which would pass as full.
    if (error == ENOSPC || error == EDQUOT ||
        (storage.isValid() && storage.bytesAvailable() < file.size() + kWriteHeadroomBytes))
        return u"ディスクの空き容量が足りません。"_s;
    return u"ファイルに書き込めません。"_s;
}

const IniDocument *IniSettingsFile::document() const
{
    // The pointer returned leads into m_parsed and holds only until the next document(), commit()
    // or removeAll().
    const QByteArray native = QFile::encodeName(m_path);
    const auto identity = [&native]() -> std::optional<Identity> {
        struct stat st {};
        if (::stat(native.constData(), &st) != 0)
            return std::nullopt;
        // The change time is compared too, as it moves even when a writer sets the modification
        // time back.
        return Identity{st.st_dev, st.st_ino, st.st_size,
                        qint64{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec,
                        qint64{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec};
    };

    const std::optional<Identity> before = identity();
    if (!before) {
        m_parsed.reset();
        return nullptr;
    }
    if (m_parsed && m_parsed->identity == *before)
        return &m_parsed->document;
    m_parsed.reset();
    // Never opened unless a regular file within the limit: it would wait for
    // ever on a FIFO.
    std::optional<QByteArray> data = FileCheck::readRegularFile(m_path, kMaxFileBytes);
    if (!data)
        return nullptr;
    m_parsed = Parsed{*before, IniDocument::parse(std::move(*data))};
    // Changed while it was read: good for this read, not for the next.
    if (identity() != before)
        m_parsed->identity = {};
    return &m_parsed->document;
}

std::optional<QString> IniSettingsFile::read(const QString &section, const QString &key) const
{
    const IniDocument *doc = document();
    return doc ? doc->text(section, key) : std::nullopt;
}

Outcome IniSettingsFile::commit(std::span<const Value> values)
{
    if (existsAsNonRegular(m_path))
        return cannotSave(m_path, failureReason(0));
    // Too large to be read: what it holds could not be kept.
    if (QFileInfo(m_path).size() > kMaxFileBytes)
        return cannotSave(m_path, tooLarge());
    if (!XdgPaths::makeFolder(QFileInfo(m_path).absolutePath()))
        return cannotSave(m_path, failureReason(0));

    IniDocument doc;
    if (QFileInfo::exists(m_path)) {
        std::optional<QByteArray> data = FileCheck::readRegularFile(m_path, kMaxFileBytes);
        // Going on with an empty document here would replace the user's settings with just the new
        // values. The read gives no errno, so a failed access test stands in as EACCES.
        if (!data)
            return cannotSave(m_path, failureReason(accessibleByUs(m_path, R_OK) ? 0 : EACCES));
        doc = IniDocument::parse(std::move(*data));
    }
    for (const Value &value : values)
        doc.set(value.section, value.key, value.text);

    const std::variant<IniDocument::Output, IniDocument::Refusal> written = doc.bytesToWrite(kMaxFileBytes);
    if (const auto *refusal = std::get_if<IniDocument::Refusal>(&written)) {
        return cannotSave(m_path, *refusal == IniDocument::Refusal::TooLarge
                                          ? tooLarge()
                                          : u"値をファイルに書ける形にできませんでした。"_s);
    }
    const auto &[bytes, dropped] = std::get<IniDocument::Output>(written);
    if (dropped > 0) {
        qWarning("pikora: %lld bytes that held no setting to keep were left out of %s, so that it stays within "
                 "1 MB and every value written reads back",
                 static_cast<long long>(dropped), qPrintable(QDir::toNativeSeparators(m_path)));
    }
    m_parsed.reset();
    if (const int error = AtomicFile::replace(m_path, bytes); error != 0)
        return cannotSave(m_path, failureReason(error));
    return {};
}

Outcome IniSettingsFile::removeAll()
{
    m_parsed.reset();
    if (!QFileInfo::exists(m_path))
        return {};
    // The type test short-circuits, so a folder or device at this path is reported, not removed.
    if (existsAsNonRegular(m_path) || !QFile::remove(m_path))
        return cannotRemove(m_path, failureReason(0));
    return {};
}
