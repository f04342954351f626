#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

class BackgroundJobs;

// Lists the subfolders or the matching files of one folder off the interface
// thread, so that a folder of many thousands of entries, or one on a volume
// that hangs, never holds up the window. Only the latest listing is
// delivered; a new start or the scan's destruction stops the one still
// running.
//
// An entry that does not answer within kAnswerWithin (a link into a drive
// that hangs) is left out: the listing starts again without it, and the
// worker stuck on it is left behind. A folder that does not answer itself
// lists as empty.
class FolderScan final : public QObject {
    Q_OBJECT
public:
    enum class Entries { Folders, Files };

    static constexpr std::chrono::milliseconds kAnswerWithin{2000};

    // patterns: wildcards ("*" any run of characters, "?" any one) that file
    // names must match, letter case ignored (unused for folders). Hidden
    // entries are left out.
    FolderScan(Entries entries, QStringList patterns, QObject *parent = nullptr);
    ~FolderScan() override;

    // folder and the names listed are FileName's: a name that is not UTF-8
    // keeps its bytes.
    void start(const QString &folder);

    // How far a listing has come, shared with its worker (FolderScan.cpp).
    struct Progress;

signals:
    // Names sorted without regard to letter case; empty when the folder could
    // not be listed.
    void listed(const QString &folder, const QStringList &names);

private:
    void run();
    void checkProgress();

    const Entries m_entries;
    const QStringList m_patterns;
    BackgroundJobs *const m_jobs;
    QTimer m_deadline;
    QString m_folder;
    QSet<QString> m_leftOut;              // entries of m_folder that did not answer
    std::shared_ptr<Progress> m_progress; // of the latest listing
};
