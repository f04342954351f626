/*
 * Binds the volumes' readiness test to a timed probe and turns its answer into a signal that
 * carries the root that was asked about.
 */
#include "platform/volumes/VolumeReadyCheck.h"

#include "platform/ports/Volumes.h"

VolumeReadyCheck::VolumeReadyCheck(const Volumes &volumes, QObject *parent, std::chrono::milliseconds answerWithin)
    : QObject(parent),
      m_check(new TimedPathProbe<bool>([volumes = &volumes](const QString &root) { return volumes->isReady(root); }, this,
                            answerWithin))
{
}

void VolumeReadyCheck::start(const QString &root)
{
    m_check->start(root, [this, root](bool ready) { emit answered(root, ready); });
}
