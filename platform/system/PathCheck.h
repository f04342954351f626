#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class BackgroundJobs;

// Asks a question about a path (is this drive ready, is this a sound file)
// without holding up the interface thread: the test runs on a worker thread,
// and a path that has not answered within answerWithin (a hung or pulled
// drive) counts as failing. Only the latest check answers; a new one, or
// cancel(), overtakes the one before.
class PathCheck final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kAnswerWithin{2000};

    // Runs on a worker thread and may outlive this object when it blocks:
    // it must use nothing but the path it is given (or what outlives it).
    using Test = std::function<bool(const QString &path)>;
    // Runs on this object's thread, at most once for each start().
    using Answer = std::function<void(bool passed)>;

    explicit PathCheck(Test test, QObject *parent = nullptr,
                       std::chrono::milliseconds answerWithin = kAnswerWithin);

    void start(const QString &path, Answer answer);
    void cancel();
    // True from start() until the answer.
    [[nodiscard]] bool busy() const { return static_cast<bool>(m_answer); }

private:
    void answer(bool passed);

    const Test m_test;
    BackgroundJobs *const m_jobs;
    QTimer m_deadline;
    Answer m_answer; // of the latest check
};
