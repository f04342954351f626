#include "platform/settingsfile/IniSettingsFile.h"

#include "platform/storage/AtomicFile.h"
#include "platform/files/UntrustedFile.h"
#include "platform/storage/XdgPaths.h"
#include "platform/jobs/BackgroundJobs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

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

QString failureReason(const QString &path, int error)
{
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    const QFileInfo folderInfo(folder);

    if (file.isDir())
        return u"ファイルの場所に同じ名前のフォルダーがあります。"_s;
    if (existsAsNonRegular(path))
        return u"通常のファイルではありません。"_s;
    if (!folderInfo.isDir())
        return u"フォルダー「%1」を作成できません。"_s.arg(QDir::toNativeSeparators(folder));

    const QStorageInfo storage(folder);
    if (error == EROFS || (storage.isValid() && storage.isReadOnly()))
        return u"ディスクが読み取り専用です。"_s;
    if (error == EACCES || error == EPERM || !accessibleByUs(folder, W_OK) ||
        (file.exists() && !accessibleByUs(path, R_OK | W_OK)))
        return u"書き込む権限がありません。"_s;
    if (error == ENOSPC || error == EDQUOT ||
        (storage.isValid() && storage.bytesAvailable() < file.size() + kWriteHeadroomBytes))
        return u"ディスクの空き容量が足りません。"_s;
    return u"ファイルに書き込めません。"_s;
}

} // namespace

Outcome IniSettingsFile::commitAt(const QString &path, std::span<const Value> values)
{
    if (existsAsNonRegular(path))
        return cannotSave(path, failureReason(path, 0));
    // Too large to be read: what it holds could not be kept.
    if (QFileInfo(path).size() > IniSettingsFile::kMaxFileBytes)
        return cannotSave(path, tooLarge());
    if (!XdgPaths::makeFolder(QFileInfo(path).absolutePath()))
        return cannotSave(path, failureReason(path, 0));

    IniDocument doc;
    if (QFileInfo::exists(path)) {
        std::optional<QByteArray> data = UntrustedFile::readRegularFile(path, IniSettingsFile::kMaxFileBytes);
        if (!data)
            return cannotSave(path, failureReason(path, accessibleByUs(path, R_OK) ? 0 : EACCES));
        doc = IniDocument::parse(std::move(*data));
    }
    for (const SettingsBackend::Value &value : values)
        doc.set(value.section, value.key, value.text);

    const std::variant<IniDocument::Output, IniDocument::Refusal> written =
            doc.bytesToWrite(IniSettingsFile::kMaxFileBytes);
    if (const auto *refusal = std::get_if<IniDocument::Refusal>(&written)) {
        return cannotSave(path, *refusal == IniDocument::Refusal::TooLarge
                                        ? tooLarge()
                                        : u"値をファイルに書ける形にできませんでした。"_s);
    }
    const auto &[bytes, dropped] = std::get<IniDocument::Output>(written);
    if (dropped > 0) {
        qWarning("pikora: %lld bytes that held no setting to keep were left out of %s, so that it stays within "
                 "1 MB and every value written reads back",
                 static_cast<long long>(dropped), qPrintable(QDir::toNativeSeparators(path)));
    }
    if (const int error = AtomicFile::replace(path, bytes); error != 0)
        return cannotSave(path, failureReason(path, error));
    return {};
}

namespace {

Outcome removeFrom(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    if (existsAsNonRegular(path) || !QFile::remove(path))
        return cannotRemove(path, failureReason(path, 0));
    return {};
}

// What load() finds: the file's bytes, or nothing for an absent or unusable file.
struct Loaded {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::optional<QByteArray> data;
};

} // namespace

// What the interface thread and the worker share: the changes in the order
// asked, and the outcome of each that its caller still waits for.
struct IniSettingsFile::Queue {
    using Change = std::function<Outcome(const QString &path)>;

    // Runs on the worker: every change queued so far, in order.
    void runAll(const QString &path);

    std::mutex mutex;
    std::condition_variable finishedOne;
    std::deque<std::pair<quint64, Change>> changes;
    quint64 lastQueued = 0;
    quint64 lastFinished = 0;
    std::map<quint64, Outcome> outcomes; // of the changes still waited for
    std::vector<quint64> released;       // changes whose callers went on
    std::vector<QString> lateFailures;   // of released changes, to be told
};

void IniSettingsFile::Queue::runAll(const QString &path)
{
    for (;;) {
        std::pair<quint64, Change> next;
        {
            const std::lock_guard lock(mutex);
            if (changes.empty())
                return;
            next = std::move(changes.front());
            changes.pop_front();
        }
        Outcome outcome = next.second(path);
        const std::lock_guard lock(mutex);
        if (const auto found = std::find(released.begin(), released.end(), next.first); found != released.end()) {
            released.erase(found);
            if (!outcome)
                lateFailures.push_back(outcome.reason());
        } else {
            outcomes.emplace(next.first, std::move(outcome));
        }
        lastFinished = next.first;
        finishedOne.notify_all();
    }
}

IniSettingsFile::IniSettingsFile(std::optional<QString> path)
    : m_path(path.value_or(QString())), m_leftAlone(!path), m_queue(std::make_shared<Queue>()),
      m_worker(std::make_unique<BackgroundJobs>(1, nullptr))
{
}

IniSettingsFile::~IniSettingsFile()
{
    // A slow disk may still finish what was asked; a hung one is left behind.
    std::unique_lock lock(m_queue->mutex);
    m_queue->finishedOne.wait_for(lock, kEndWithin, [this] { return m_queue->lastFinished == m_queue->lastQueued; });
}

std::optional<QString> IniSettingsFile::defaultPath()
{
    if (const std::optional<QString> config = XdgPaths::configHome())
        return *config + u"/Pikora/Pikora.ini"_s;
    return std::nullopt;
}

void IniSettingsFile::setLateFailureNotifier(LateFailureNotifier notifier)
{
    m_lateFailure = std::move(notifier);
}

void IniSettingsFile::removeLeftovers() const
{
    if (!m_leftAlone)
        AtomicFile::removeLeftovers(m_path);
}

bool IniSettingsFile::load(std::chrono::milliseconds within)
{
    if (m_leftAlone)
        return false;
    const auto loaded = std::make_shared<Loaded>();
    m_worker->start(
            [loaded, path = m_path](const std::stop_token &) {
                AtomicFile::removeLeftovers(path);
                std::optional<QByteArray> data;
                // Never opened unless a regular file within the limit: it
                // would wait for ever on a FIFO.
                if (QFileInfo::exists(path))
                    data = UntrustedFile::readRegularFile(path, kMaxFileBytes);
                const std::lock_guard lock(loaded->mutex);
                loaded->data = std::move(data);
                loaded->done = true;
                loaded->answered.notify_all();
                return true;
            },
            [](bool) {});
    std::unique_lock lock(loaded->mutex);
    if (!loaded->answered.wait_for(lock, within, [&loaded] { return loaded->done; })) {
        m_leftAlone = true;
        return false;
    }
    m_loaded = loaded->data ? IniDocument::parse(std::move(*loaded->data)) : IniDocument();
    return true;
}

const IniDocument *IniSettingsFile::document() const
{
    if (m_loaded)
        return &*m_loaded;
    if (m_leftAlone)
        return nullptr;
    const QByteArray native = QFile::encodeName(m_path);
    const auto identity = [&native]() -> std::optional<Identity> {
        struct stat st {};
        if (::stat(native.constData(), &st) != 0)
            return std::nullopt;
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
    std::optional<QByteArray> data = UntrustedFile::readRegularFile(m_path, kMaxFileBytes);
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

Outcome IniSettingsFile::queued(Queue::Change change)
{
    m_parsed.reset();
    quint64 ticket = 0;
    {
        const std::lock_guard lock(m_queue->mutex);
        ticket = ++m_queue->lastQueued;
        m_queue->changes.emplace_back(ticket, std::move(change));
    }
    // The latest job takes every change still queued, so that a job
    // overtaken before it began loses none.
    m_worker->start(
            [queue = m_queue, path = m_path](const std::stop_token &) {
                queue->runAll(path);
                return true;
            },
            [this](bool) {
                std::vector<QString> failures;
                {
                    const std::lock_guard lock(m_queue->mutex);
                    failures.swap(m_queue->lateFailures);
                }
                if (m_lateFailure) {
                    for (const QString &reason : failures)
                        m_lateFailure(reason);
                }
            });

    std::unique_lock lock(m_queue->mutex);
    const auto finished = [&] { return m_queue->lastFinished >= ticket; };
    // Without the one read at start, reads look at the file: it must hold the change.
    if (!m_loaded) {
        m_queue->finishedOne.wait(lock, finished);
        return m_queue->outcomes.extract(ticket).mapped();
    }
    // Behind a change that is still under way after its caller went on, this
    // one cannot end sooner: it goes on at once too.
    const bool behindSlowOne = !m_queue->released.empty();
    if (behindSlowOne || !m_queue->finishedOne.wait_for(lock, kHoldAtMost, finished)) {
        m_queue->released.push_back(ticket);
        return {};
    }
    return m_queue->outcomes.extract(ticket).mapped();
}

Outcome IniSettingsFile::commit(std::span<const Value> values)
{
    if (m_leftAlone)
        return {};
    Outcome written = queued([values = std::vector<Value>(values.begin(), values.end())](const QString &path) {
        return commitAt(path, values);
    });
    // What the rest of the run reads: the change, unless it failed.
    if (m_loaded && written) {
        for (const Value &value : values)
            m_loaded->set(value.section, value.key, value.text);
    }
    return written;
}

Outcome IniSettingsFile::removeAll()
{
    if (m_leftAlone)
        return {};
    Outcome removed = queued(removeFrom);
    if (m_loaded && removed)
        m_loaded = IniDocument();
    return removed;
}
