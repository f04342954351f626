#pragma once

#include "platform/ports/Failure.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QProcess;
class QTimer;

// One run of the media helper at a time, started with an argument list (never
// through a shell) and forgotten when it ends. A new start ends the run before
// it; a run past its time limit is killed.
class MediaProcess final : public QObject {
    Q_OBJECT
public:
    // How a run ended, when it ended by itself or past its limit.
    struct End {
        enum class How {
            Exited,        // by itself: exitCode and output hold what it gave
            Crashed,       // by a signal
            TimedOut,      // killed past its limit
            NotStarted,    // the executable could not be run
            TooMuchOutput, // killed when it wrote more than allowed
        };
        How how = How::Exited;
        int exitCode = 0;
        QByteArray output;
    };
    using Ended = std::function<void(const End &end)>;
    // The helper's standard output when it exited by itself; nullopt when it
    // crashed, was killed past its limit, could not start or wrote more than
    // allowed.
    using Done = std::function<void(std::optional<QByteArray> output)>;

    // programFolder: where relative names lie; the helper's own folder when
    // empty, as in the build tree.
    explicit MediaProcess(QString executable, QString programFolder = {}, QObject *parent = nullptr);
    ~MediaProcess() override;

    // Fails when the executable is not there to run. ended (done) is not
    // called for a run that a later start or stop() ended. input: an open
    // file that the helper gets as its standard input (-1: none); closing it
    // after start() returns leaves the helper's copy open.
    [[nodiscard]] Outcome start(const QStringList &arguments, std::chrono::milliseconds limit, qsizetype maxOutput,
                                Ended ended, int input = -1);
    [[nodiscard]] Outcome start(const QStringList &arguments, std::chrono::milliseconds limit, qsizetype maxOutput,
                                Done done, int input = -1);
    void stop();
    [[nodiscard]] bool running() const { return m_process != nullptr; }

    // The file that path names: a relative path lies in the program folder,
    // whatever the working folder is.
    [[nodiscard]] QString filePath(const QString &path) const;

private:
    void end(End end);

    const QString m_executable;
    const QString m_programFolder;
    QProcess *m_process = nullptr;
    QTimer *m_limit = nullptr;
    QByteArray m_output;
    qsizetype m_maxOutput = 0;
    Ended m_ended;
};
