#pragma once

#include "platform/Volumes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// The drives of the file choosers: "/" and the mount points of local block
// devices and removable media. The mount table is read without touching any
// mounted file system, so a network file system that hangs cannot block it.
class MountedVolumes final : public Volumes {
public:
    // Whether a volume's root can be listed; it may block on a volume that hangs.
    using RootCheck = std::function<bool(const QString &root)>;

    static constexpr std::chrono::milliseconds kAnswerWithin{2000};

    // A volume counts as ready when check answers true within answerWithin.
    explicit MountedVolumes(std::chrono::milliseconds answerWithin = kAnswerWithin,
                            RootCheck check = &canListRoot);

    [[nodiscard]] QStringList roots() const override;
    // The check runs on a thread of its own: a volume that does not answer in
    // time is not ready, and its check is left to finish in the background.
    [[nodiscard]] bool isReady(const QString &root) const override;

    // The mount points that count as drives in a mount table in the format of
    // /proc/self/mountinfo: "/" first, the others sorted, each once.
    [[nodiscard]] static QStringList rootsFromMountInfo(const QByteArray &mountInfo);

    // True when root is a folder whose entries can be read.
    [[nodiscard]] static bool canListRoot(const QString &root);

private:
    std::chrono::milliseconds m_answerWithin;
    RootCheck m_check;
};
