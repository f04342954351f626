#include "dialogs/FolderScan.h"

#include "platform/system/BackgroundJobs.h"

#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

// Listings overtaken while stuck on a hung volume may hold this many threads
// before the latest one has to wait for one.
constexpr int kThreads = 4;

QDir::Filters filtersFor(FolderScan::Entries entries)
{
    return entries == FolderScan::Entries::Folders ? QDir::Dirs | QDir::NoDotAndDotDot : QDir::Files;
}

// Stops early, with nothing, once the listing is no longer wanted.
QStringList listNames(const QString &folder, QDir::Filters filters, const QStringList &patterns,
                      const std::stop_token &stop)
{
    if (!QFileInfo(folder).isDir())
        return {};
    QStringList names;
    QDirIterator it(folder, patterns, filters);
    while (it.hasNext()) {
        if (stop.stop_requested())
            return {};
        it.next();
        names << it.fileName();
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

} // namespace

FolderScan::FolderScan(Entries entries, QStringList patterns, QObject *parent)
    : QObject(parent), m_entries(entries), m_patterns(std::move(patterns)), m_jobs(new BackgroundJobs(kThreads, this))
{
}

void FolderScan::start(const QString &folder)
{
    m_jobs->start(
            [folder, filters = filtersFor(m_entries), patterns = m_patterns](const std::stop_token &stop) {
                return listNames(folder, filters, patterns, stop);
            },
            [this, folder](const QStringList &names) { emit listed(folder, names); });
}
