#include "dialogs/FolderScan.h"

#include "platform/files/FileName.h"
#include "platform/jobs/BackgroundJobs.h"

#include <QList>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

// Listings overtaken while stuck on a hung volume, or on an entry that does
// not answer, may hold this many threads before the latest one has to wait
// for one: a folder with more links into hung drives than this lists empty.
constexpr int kThreads = 16;

} // namespace

// How far a listing has come: the call it waits in, and since when. The
// worker updates it before each call that may block; the interface thread
// reads it when the deadline is up.
struct FolderScan::Progress {
    std::mutex mutex;
    bool started = false;
    QString entry; // the entry being looked at; empty while the folder itself is read
    Clock::time_point since;

    void at(const QString &name)
    {
        const std::lock_guard lock(mutex);
        started = true;
        entry = name;
        since = Clock::now();
    }
};

namespace {

// A folder read with readdir, so that a name keeps its bytes (Qt's listing
// turns those that are not UTF-8 into U+FFFD, naming no file).
class FolderReader {
public:
    explicit FolderReader(const QString &folder) : m_dir(::opendir(FileName::encode(folder).constData())) {}
    ~FolderReader()
    {
        if (m_dir)
            ::closedir(m_dir);
    }
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    [[nodiscard]] bool opened() const { return m_dir != nullptr; }
    [[nodiscard]] dirent *next() { return ::readdir(m_dir); }
    // The type of the named entry after links; nullopt when it has none.
    [[nodiscard]] std::optional<mode_t> typeOf(const char *name) const
    {
        struct stat st {};
        if (::fstatat(::dirfd(m_dir), name, &st, 0) != 0)
            return std::nullopt;
        return st.st_mode & S_IFMT;
    }

private:
    DIR *const m_dir;
};

struct Listing {
    QString folder;
    FolderScan::Entries entries;
    QStringList patterns;
    QSet<QString> leftOut;
};

// A wildcard and a name as case-folded code points, so that "?" takes one
// character and letter case is ignored in every script.
using Folded = QList<uint>;
constexpr uint kAnyRun = '*';
constexpr uint kAnyOne = '?';

Folded folded(const QString &text)
{
    return text.toCaseFolded().toUcs4();
}

// "*" takes any run of characters, "?" any one. A plain matcher, not a
// regular expression: the dialogs' lists then never load and compile one.
bool matchesWildcard(const Folded &name, const Folded &wildcard)
{
    qsizetype n = 0;
    qsizetype w = 0;
    qsizetype starAt = -1; // the wildcard's last "*" seen, and where its run began in name
    qsizetype runFrom = 0;
    while (n < name.size()) {
        if (w < wildcard.size() && wildcard[w] == kAnyRun) {
            starAt = w++;
            runFrom = n;
        } else if (w < wildcard.size() && (wildcard[w] == kAnyOne || wildcard[w] == name[n])) {
            ++w;
            ++n;
        } else if (starAt >= 0) {
            // The last "*" takes one character more.
            w = starAt + 1;
            n = ++runFrom;
        } else {
            return false;
        }
    }
    while (w < wildcard.size() && wildcard[w] == kAnyRun)
        ++w;
    return w == wildcard.size();
}

bool matches(const QString &name, const QList<Folded> &wildcards)
{
    // A name that is not UTF-8 is matched as the lists show it.
    const Folded text = folded(FileName::shown(name));
    return wildcards.isEmpty()
        || std::any_of(wildcards.cbegin(), wildcards.cend(),
                       [&text](const Folded &wildcard) { return matchesWildcard(text, wildcard); });
}

// Stops early, with nothing, once the listing is no longer wanted.
QStringList listNames(const Listing &listing, FolderScan::Progress &progress, const std::stop_token &stop)
{
    QList<Folded> patterns;
    for (const QString &pattern : listing.patterns)
        patterns << folded(pattern);
    const mode_t wanted = listing.entries == FolderScan::Entries::Folders ? S_IFDIR : S_IFREG;

    progress.at({});
    FolderReader folder(listing.folder);
    if (!folder.opened())
        return {};
    QStringList names;
    while (true) {
        progress.at({});
        const dirent *entry = folder.next();
        if (!entry)
            break;
        if (stop.stop_requested())
            return {};
        if (entry->d_name[0] == '.') // hidden, or "." and ".."
            continue;
        const QString name = FileName::decode(QByteArray(entry->d_name));
        const bool unwanted = listing.entries == FolderScan::Entries::Files && !matches(name, patterns);
        if (unwanted || listing.leftOut.contains(name))
            continue;
        std::optional<mode_t> type;
        if (entry->d_type == DT_DIR)
            type = S_IFDIR;
        else if (entry->d_type == DT_REG)
            type = S_IFREG;
        else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            progress.at(name);
            type = folder.typeOf(entry->d_name);
        }
        if (type == wanted)
            names << name;
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

} // namespace

FolderScan::FolderScan(Entries entries, QStringList patterns, QObject *parent)
    : QObject(parent), m_entries(entries), m_patterns(std::move(patterns)), m_jobs(new BackgroundJobs(kThreads, this))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &FolderScan::checkProgress);
}

FolderScan::~FolderScan() = default;

void FolderScan::start(const QString &folder)
{
    m_folder = folder;
    m_leftOut.clear();
    run();
}

void FolderScan::run()
{
    m_progress = std::make_shared<Progress>();
    m_jobs->start(
            [listing = Listing{m_folder, m_entries, m_patterns, m_leftOut},
             progress = m_progress](const std::stop_token &stop) { return listNames(listing, *progress, stop); },
            [this, folder = m_folder](const QStringList &names) {
                m_deadline.stop();
                emit listed(folder, names);
            });
    m_deadline.start(kAnswerWithin);
}

void FolderScan::checkProgress()
{
    bool started = false;
    QString entry;
    Clock::duration waited{};
    {
        const std::lock_guard lock(m_progress->mutex);
        started = m_progress->started;
        entry = m_progress->entry;
        waited = Clock::now() - m_progress->since;
    }
    if (started && waited < kAnswerWithin) {
        m_deadline.start(std::chrono::ceil<std::chrono::milliseconds>(kAnswerWithin - waited));
        return;
    }
    if (started && !entry.isEmpty()) {
        m_leftOut.insert(entry);
        run();
        return;
    }
    // The folder itself does not answer, or every worker is stuck in it.
    m_jobs->cancel();
    emit listed(m_folder, {});
}
