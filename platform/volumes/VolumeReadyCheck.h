#pragma once

#include "platform/volumes/TimedPathProbe.h"

#include <QObject>
#include <QString>

#include <chrono>

class Volumes;

// Asks whether a volume is ready without holding up the interface thread:
// Volumes::isReady runs on a worker thread, and a volume that has not
// answered within answerWithin counts as not ready. Only the latest check
// answers; a new one overtakes the one before.
class VolumeReadyCheck final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kAnswerWithin = TimedPathProbe<bool>::kAnswerWithin;

    // A check blocked on a hung volume runs on after its timeout, and may
    // outlive this object: volumes outlives it, or (as MountedVolumes) uses
    // nothing of itself in isReady.
    VolumeReadyCheck(const Volumes &volumes, QObject *parent, std::chrono::milliseconds answerWithin = kAnswerWithin);

    void start(const QString &root);

signals:
    void answered(const QString &root, bool ready);

private:
    TimedPathProbe<bool> *const m_check;
};
