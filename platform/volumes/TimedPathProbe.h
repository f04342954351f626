#pragma once

#include "platform/jobs/BackgroundJobs.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <utility>

// Asks a question about a path (is this drive ready, is this a sound file),
// or opens it, without holding up the interface thread: the test runs on a
// worker thread, and a path that has not answered within answerWithin (a
// hung or pulled drive) gets Result{}, the failing answer. Only the latest
// check answers; a new one, or cancel(), overtakes the one before.
template <typename Result>
class TimedPathProbe final : public QObject {
public:
    static constexpr std::chrono::milliseconds kAnswerWithin{2000};

    // Runs on a worker thread and may outlive this object when it blocks:
    // it must use nothing but the path it is given (or what outlives it).
    // Result is copyable; what it holds goes with the last copy.
    using Test = std::function<Result(const QString &path)>;
    // Runs on this object's thread, at most once for each start().
    using Answer = std::function<void(Result result)>;

    explicit TimedPathProbe(Test test, QObject *parent = nullptr, std::chrono::milliseconds answerWithin = kAnswerWithin)
        : QObject(parent), m_test(std::move(test)), m_jobs(new BackgroundJobs(kThreads, this))
    {
        m_deadline.setSingleShot(true);
        m_deadline.setInterval(answerWithin);
        connect(&m_deadline, &QTimer::timeout, this, [this] {
            m_jobs->cancel();
            answer(Result{});
        });
    }

    void start(const QString &path, Answer answer)
    {
        m_answer = std::move(answer);
        m_deadline.start();
        m_jobs->start([test = m_test, path](const std::stop_token &) { return test(path); },
                      [this](Result result) { this->answer(std::move(result)); });
    }

    void cancel()
    {
        m_deadline.stop();
        m_jobs->cancel();
        m_answer = nullptr;
    }

    // True from start() until the answer.
    [[nodiscard]] bool busy() const { return static_cast<bool>(m_answer); }

private:
    // Checks overtaken while stuck on a hung drive may hold this many threads
    // before the latest one has to wait for one (and then fails when its time
    // is up).
    static constexpr int kThreads = 4;

    void answer(Result result)
    {
        m_deadline.stop();
        if (Answer answer = std::exchange(m_answer, nullptr))
            answer(std::move(result));
    }

    const Test m_test;
    BackgroundJobs *const m_jobs;
    QTimer m_deadline;
    Answer m_answer; // of the latest check
};

