#include "platform/jobs/BackgroundJobs.h"

#include <QMetaObject>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <pthread.h>

// What the owner and its workers share. Deliveries are posted under the
// mutex and only while the owner is set, so nothing is posted to an owner
// that is being destroyed; Qt drops what was posted to it before.
struct BackgroundJobs::Shared {
    struct Job {
        Work work;
        std::stop_token stop;
    };

    explicit Shared(int maxThreads) : maxWorkers(maxThreads) {}

    // A worker's life: it takes the waiting job until there is none.
    static void work(const std::shared_ptr<Shared> &shared);
    [[nodiscard]] std::optional<Job> next();
    void deliver(Delivery delivery, const std::stop_token &stop);

    std::mutex mutex;
    std::condition_variable workerEnded;
    BackgroundJobs *owner = nullptr;
    const int maxWorkers;
    int workers = 0;
    std::stop_source latest;      // of the latest job
    std::optional<Job> waiting;   // the latest job, until a worker takes it
};

void BackgroundJobs::Shared::work(const std::shared_ptr<Shared> &shared)
{
    while (std::optional<Job> job = shared->next()) {
        Delivery delivery = job->work(job->stop);
        // The job's copies go on this thread, before its result is handed on.
        job->work = nullptr;
        shared->deliver(std::move(delivery), job->stop);
    }
}

std::optional<BackgroundJobs::Shared::Job> BackgroundJobs::Shared::next()
{
    const std::lock_guard lock(mutex);
    if (!waiting) {
        --workers;
        workerEnded.notify_all();
        return std::nullopt;
    }
    return std::exchange(waiting, std::nullopt);
}

void BackgroundJobs::Shared::deliver(Delivery delivery, const std::stop_token &stop)
{
    const std::lock_guard lock(mutex);
    if (!owner || stop.stop_requested())
        return;
    // A start or a cancel while the result waits in the queue overtakes it too.
    QMetaObject::invokeMethod(
            owner,
            [stop, delivery = std::move(delivery)] {
                if (!stop.stop_requested())
                    delivery();
            },
            Qt::QueuedConnection);
}

BackgroundJobs::BackgroundJobs(int maxThreads, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>(maxThreads))
{
    m_shared->owner = this;
}

BackgroundJobs::~BackgroundJobs()
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->owner = nullptr;
    m_shared->latest.request_stop();
    m_shared->waiting.reset();
    // Jobs that heed the stop end within the wait; one blocked in a call
    // that does not return is left behind (see the header).
    m_shared->workerEnded.wait_for(lock, kEndWithin, [this] { return m_shared->workers == 0; });
}

void BackgroundJobs::post(Work work)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->latest.request_stop();
    m_shared->latest = std::stop_source();
    m_shared->waiting = Shared::Job{std::move(work), m_shared->latest.get_token()};
    // Every worker is busy while a job waits, as workers take a job at once or end.
    if (m_shared->workers < m_shared->maxWorkers) {
        ++m_shared->workers;
        std::thread worker(&Shared::work, m_shared);
        // Named for ps, top and debuggers, before start() returns.
        pthread_setname_np(worker.native_handle(), kThreadName);
        worker.detach();
    }
}

void BackgroundJobs::cancel()
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->latest.request_stop();
    m_shared->waiting.reset();
}
