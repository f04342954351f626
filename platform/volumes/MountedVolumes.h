#pragma once

#include "platform/ports/Volumes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The drives of the file choosers: "/" and the mount points of local block
// devices and removable media. The mount table is read without touching any
// mounted file system, so a drive that hangs cannot block it; isReady, which
// does touch it, runs on a worker thread (VolumeReadyCheck).
class MountedVolumes final : public Volumes {
public:
    [[nodiscard]] QStringList roots() const override;
    // True when root is a folder whose entries can be read. It uses nothing
    // of this object, so a check still blocked on a hung volume when the
    // program ends does no harm.
    [[nodiscard]] bool isReady(const QString &root) const override;

    // The mount points that count as drives in a mount table in the format of
    // /proc/self/mountinfo: "/" first, the others sorted, each once.
    [[nodiscard]] static QStringList rootsFromMountInfo(const QByteArray &mountInfo);
};
