#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

// Runs jobs of one kind on worker threads of its own and hands each result
// back to the thread this object lives in (the interface thread), where it is
// delivered in this object's context.
//
// - Only the latest job counts: a start overtakes every earlier job, which is
//   asked to stop (its stop token) and whose result is never delivered.
// - Bounded: at most maxThreads jobs run at once. Overtaken jobs that are
//   still running (stuck on a volume that hangs) keep their threads; while
//   they hold all of them, the latest job waits for one. Workers end as soon
//   as no job waits, so no idle thread is kept.
// - Ending: the destruction (with the owner) asks every job to stop, drops
//   the waiting one and waits at most kEndWithin for the running ones. A job
//   that does not return by then (a call blocked on a hung mount) is left to
//   end on its own: it delivers nothing and holds only its own copies.
//
// A job runs on a worker thread and may outlive this object: it captures
// values only, never the interface's objects. The delivery runs on this
// object's thread and may use its owner, as it runs only while this object
// lives.
//
// Not QThreadPool: its destruction waits for every running job without limit,
// so a job on a hung volume would hang the close of a dialog or the exit.
class BackgroundJobs final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kEndWithin{500};
    // The name of the worker threads (at most 15 bytes).
    static constexpr char kThreadName[] = "BackgroundJobs";

    BackgroundJobs(int maxThreads, QObject *parent);
    ~BackgroundJobs() override;

    BackgroundJobs(const BackgroundJobs &) = delete;
    BackgroundJobs &operator=(const BackgroundJobs &) = delete;

    // Runs job(stopToken) on a worker thread, then deliver(result) here,
    // unless a later start or cancel() has overtaken it by then.
    template <typename Job, typename Deliver>
    void start(Job job, Deliver deliver)
    {
        post([job = std::move(job), deliver = std::move(deliver)](const std::stop_token &stop) mutable -> Delivery {
            return [result = job(stop), deliver = std::move(deliver)]() mutable { deliver(std::move(result)); };
        });
    }

    // Overtakes the latest job: nothing started so far is delivered.
    void cancel();

private:
    using Delivery = std::function<void()>;
    using Work = std::function<Delivery(const std::stop_token &)>;
    struct Shared;

    void post(Work work);

    std::shared_ptr<Shared> m_shared;
};
