#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// Lists the subfolders or the matching files of one folder on a thread of its
// own, so that a folder of many thousands of entries, or one on a volume that
// hangs, never holds up the window. Only the latest listing is delivered; a
// new start or the scan's destruction drops the one still running without
// waiting for it.
class FolderScan final : public QObject {
    Q_OBJECT
public:
    enum class Entries { Folders, Files };

    // patterns: wildcards that file names must match, letter case ignored
    // (unused for folders). Hidden entries are left out.
    FolderScan(Entries entries, QStringList patterns, QObject *parent = nullptr);
    ~FolderScan() override;

    FolderScan(const FolderScan &) = delete;
    FolderScan &operator=(const FolderScan &) = delete;

    void start(const QString &folder);

signals:
    // Names sorted without regard to letter case; empty when the folder could
    // not be listed.
    void listed(const QString &folder, const QStringList &names);

private:
    struct Shared;

    void deliver(quint64 generation, const QString &folder, const QStringList &names);

    const Entries m_entries;
    const QStringList m_patterns;
    std::shared_ptr<Shared> m_shared;
};
