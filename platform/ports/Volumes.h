#pragma once

#include <QString>
#include <QStringList>

// The mounted volumes that the file choosers offer as drives.
class Volumes {
public:
    virtual ~Volumes() = default;

    // Root paths of local volumes, "/" first, pseudo file systems left out.
    [[nodiscard]] virtual QStringList roots() const = 0;

    // True when the volume's root can be listed. It may block on a volume that
    // hangs, so it runs on a worker thread (VolumeReadyCheck), and must be safe to
    // call from any thread.
    [[nodiscard]] virtual bool isReady(const QString &root) const = 0;
};
