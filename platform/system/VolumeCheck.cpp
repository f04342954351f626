#include "platform/system/VolumeCheck.h"

#include "platform/system/BackgroundJobs.h"
#include "platform/ports/Volumes.h"

namespace {

// Checks overtaken while stuck on a hung volume may hold this many threads
// before the latest one has to wait for one (and then counts as not ready
// when its time is up).
constexpr int kThreads = 4;

} // namespace

VolumeCheck::VolumeCheck(const Volumes &volumes, QObject *parent, std::chrono::milliseconds answerWithin)
    : QObject(parent), m_volumes(volumes), m_jobs(new BackgroundJobs(kThreads, this))
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(answerWithin);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_jobs->cancel();
        answer(m_root, false);
    });
}

void VolumeCheck::start(const QString &root)
{
    m_root = root;
    m_deadline.start();
    m_jobs->start([volumes = &m_volumes, root](const std::stop_token &) { return volumes->isReady(root); },
                  [this, root](bool ready) { answer(root, ready); });
}

void VolumeCheck::answer(const QString &root, bool ready)
{
    m_deadline.stop();
    emit answered(root, ready);
}
