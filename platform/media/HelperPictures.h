#pragma once

#include "platform/files/UntrustedFile.h"
#include "platform/media/MediaProcess.h"
#include "platform/volumes/TimedPathProbe.h"

#include <QImage>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Decodes background pictures in the media helper, one at a time and without
// blocking: the latest request wins, a decoder that crashes or runs past its
// time limits costs only the helper, and the picture then counts as unloadable.
class HelperPictures final {
public:
    // The helper limits its own processor time to a few seconds; this bound
    // on the time that passes is generous, so that a big photo still shows
    // on a slow machine or one busy with other work.
    static constexpr std::chrono::milliseconds kTimeLimit{15000};

    // The part of the picture that can show, or nullopt when it cannot be loaded.
    using Done = std::function<void(std::optional<QImage> picture)>;

    // executable: the media helper's path; programFolder: where a relative
    // name lies (the helper's folder when empty).
    explicit HelperPictures(QString executable, QString programFolder = {});

    // done runs once, unless a later decode() or cancel() comes first: when
    // the file is refused or cannot be opened (the open runs on a worker
    // thread; a file on a drive that hangs is refused after
    // TimedPathProbe::kAnswerWithin), else when the helper, handed the opened
    // file, has answered.
    void decode(const QString &path, Done done);
    void cancel();
    [[nodiscard]] bool busy() const { return m_check.busy() || m_process.running(); }

private:
    TimedPathProbe<std::shared_ptr<UntrustedFile::OpenFile>> m_check;
    MediaProcess m_process;
};
