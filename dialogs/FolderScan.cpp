#include "dialogs/FolderScan.h"

#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

// What the scan and its workers share. The worker posts its result under the
// mutex only while the scan still exists, so nothing is posted to a scan that
// is being destroyed.
struct FolderScan::Shared {
    std::mutex mutex;
    FolderScan *owner = nullptr;
    std::atomic<quint64> generation{0}; // the listing that is wanted
};

namespace {

QDir::Filters filtersFor(FolderScan::Entries entries)
{
    return entries == FolderScan::Entries::Folders ? QDir::Dirs | QDir::NoDotAndDotDot : QDir::Files;
}

// Stops early, with nothing, once the listing is no longer wanted.
QStringList listNames(const QString &folder, QDir::Filters filters, const QStringList &patterns,
                      const std::atomic<quint64> &wanted, quint64 generation)
{
    if (!QFileInfo(folder).isDir())
        return {};
    QStringList names;
    QDirIterator it(folder, patterns, filters);
    while (it.hasNext()) {
        if (wanted.load() != generation)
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
    : QObject(parent), m_entries(entries), m_patterns(std::move(patterns)), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
}

FolderScan::~FolderScan()
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->owner = nullptr;
    ++m_shared->generation;
}

void FolderScan::start(const QString &folder)
{
    const quint64 generation = ++m_shared->generation;
    std::thread([shared = m_shared, folder, filters = filtersFor(m_entries), patterns = m_patterns, generation] {
        const QStringList names = listNames(folder, filters, patterns, shared->generation, generation);
        const std::lock_guard lock(shared->mutex);
        if (FolderScan *owner = shared->owner; owner && shared->generation.load() == generation) {
            QMetaObject::invokeMethod(
                    owner, [owner, generation, folder, names] { owner->deliver(generation, folder, names); },
                    Qt::QueuedConnection);
        }
    }).detach();
}

void FolderScan::deliver(quint64 generation, const QString &folder, const QStringList &names)
{
    // A later start may have come while this result waited in the queue.
    if (m_shared->generation.load() == generation)
        emit listed(folder, names);
}
