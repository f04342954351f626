#include "platform/volumes/VolumeReadyCheck.h"

#include "platform/ports/Volumes.h"

VolumeCheck::VolumeCheck(const Volumes &volumes, QObject *parent, std::chrono::milliseconds answerWithin)
    : QObject(parent),
      m_check(new PathCheck([volumes = &volumes](const QString &root) { return volumes->isReady(root); }, this,
                            answerWithin))
{
}

void VolumeCheck::start(const QString &root)
{
    m_check->start(root, [this, root](bool ready) { emit answered(root, ready); });
}
