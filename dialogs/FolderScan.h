#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class BackgroundJobs;

// Lists the subfolders or the matching files of one folder off the interface
// thread, so that a folder of many thousands of entries, or one on a volume
// that hangs, never holds up the window. Only the latest listing is
// delivered; a new start or the scan's destruction stops the one still
// running.
class FolderScan final : public QObject {
    Q_OBJECT
public:
    enum class Entries { Folders, Files };

    // patterns: wildcards that file names must match, letter case ignored
    // (unused for folders). Hidden entries are left out.
    FolderScan(Entries entries, QStringList patterns, QObject *parent = nullptr);

    void start(const QString &folder);

signals:
    // Names sorted without regard to letter case; empty when the folder could
    // not be listed.
    void listed(const QString &folder, const QStringList &names);

private:
    const Entries m_entries;
    const QStringList m_patterns;
    BackgroundJobs *const m_jobs;
};
