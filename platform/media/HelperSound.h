#pragma once

#include "platform/files/UntrustedFile.h"
#include "platform/media/MediaProcess.h"
#include "platform/ports/Sound.h"
#include "platform/volumes/TimedPathProbe.h"

#include <chrono>
#include <memory>

// Plays each sound in its own run of the media helper, so the clock process
// never loads the sound libraries and a player that crashes or hangs costs it
// nothing. The file is checked before the helper starts, on a worker thread
// (a file on a drive that hangs is refused after TimedPathProbe::kAnswerWithin);
// without the helper the clock stays silent and says so once on stderr. The
// helper's exit status tells how the play ended (MediaHelper::PlayEnd).
class HelperSound final : public Sound {
public:
    // Past this the player is killed, whatever it is doing.
    static constexpr std::chrono::milliseconds kPlayLimit = std::chrono::minutes(10) + std::chrono::seconds(5);

    // executable: the media helper's path; programFolder: where a relative
    // name lies (the helper's folder when empty).
    explicit HelperSound(QString executable, QString programFolder = {});

    void play(const QString &path) override;
    void play(const QString &path, Unheard unheard) override;
    // True while the file is checked or a player runs.
    [[nodiscard]] bool playing() const { return m_check.busy() || m_process.running(); }

private:
    void startPlayer(const UntrustedFile::OpenFile &file, const QString &path, const Unheard &unheard);

    // Opens the file, so that the player gets the very file that was checked.
    TimedPathProbe<std::shared_ptr<UntrustedFile::OpenFile>> m_check;
    MediaProcess m_process;
    bool m_missingTold = false;
};
