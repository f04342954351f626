#include "platform/system/PathCheck.h"

#include "platform/system/BackgroundJobs.h"

#include <utility>

namespace {

// Checks overtaken while stuck on a hung drive may hold this many threads
// before the latest one has to wait for one (and then fails when its time
// is up).
constexpr int kThreads = 4;

} // namespace

PathCheck::PathCheck(Test test, QObject *parent, std::chrono::milliseconds answerWithin)
    : QObject(parent), m_test(std::move(test)), m_jobs(new BackgroundJobs(kThreads, this))
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(answerWithin);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_jobs->cancel();
        answer(false);
    });
}

void PathCheck::start(const QString &path, Answer answer)
{
    m_answer = std::move(answer);
    m_deadline.start();
    m_jobs->start([test = m_test, path](const std::stop_token &) { return test(path); },
                  [this](bool passed) { this->answer(passed); });
}

void PathCheck::cancel()
{
    m_deadline.stop();
    m_jobs->cancel();
    m_answer = nullptr;
}

void PathCheck::answer(bool passed)
{
    m_deadline.stop();
    if (Answer answer = std::exchange(m_answer, nullptr))
        answer(passed);
}
