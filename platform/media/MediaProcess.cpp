#include "platform/media/MediaProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <utility>

#include <unistd.h>

namespace {

// Kills a run and lets it live on under the application until its end has
// been seen, which reaps it: neither a stop nor the end of its MediaProcess
// waits for it. At the application's own end, when no event comes any more,
// the runs still there are reaped before they are deleted (killed, they are
// gone at once), since QProcess warns of a running process it deletes.
void reapLater(QProcess *process)
{
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    if (QCoreApplication *application = QCoreApplication::instance()) {
        process->setParent(application);
        QObject::connect(application, &QObject::destroyed, process, [process] { process->waitForFinished(); });
    }
    process->kill();
}

} // namespace

MediaProcess::MediaProcess(QString executable, QString programFolder, QObject *parent)
    : QObject(parent), m_executable(std::move(executable)),
      m_programFolder(programFolder.isEmpty() ? QFileInfo(m_executable).absolutePath() : std::move(programFolder))
{
}

MediaProcess::~MediaProcess()
{
    stop();
}

QString MediaProcess::filePath(const QString &path) const
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir(m_programFolder).absoluteFilePath(path);
}

Outcome MediaProcess::start(const QStringList &arguments, std::chrono::milliseconds limit, qsizetype maxOutput,
                            Done done, int input)
{
    return start(arguments, limit, maxOutput, [done = std::move(done)](const End &end) {
        if (end.how == End::How::Exited)
            done(end.output);
        else
            done(std::nullopt);
    }, input);
}

Outcome MediaProcess::start(const QStringList &arguments, std::chrono::milliseconds limit, qsizetype maxOutput,
                            Ended ended, int input)
{
    stop();
    const QFileInfo executable(m_executable);
    if (!executable.isFile() || !executable.isExecutable())
        return Failure{QStringLiteral("%1 is missing or not executable").arg(m_executable)};
    m_ended = std::move(ended);
    m_maxOutput = maxOutput;
    m_output.clear();

    auto *process = new QProcess(this);
    m_process = process;
    process->setProgram(m_executable);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    // In the child, after its standard channels are set up: dup2 is all it
    // does, and the copy stays open across exec, unlike the clock's own.
    if (input >= 0)
        process->setChildProcessModifier([input] { ::dup2(input, STDIN_FILENO); });
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (maxOutput == 0)
        process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        m_output += process->readAllStandardOutput();
        if (m_output.size() > m_maxOutput)
            end({End::How::TooMuchOutput, 0, {}});
    });
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        m_output += process->readAllStandardOutput();
        if (status != QProcess::NormalExit)
            end({End::How::Crashed, 0, {}});
        else if (m_output.size() > m_maxOutput)
            end({End::How::TooMuchOutput, 0, {}});
        else
            end({End::How::Exited, exitCode, std::move(m_output)});
    });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end({End::How::NotStarted, 0, {}});
    });

    m_limit = new QTimer(this);
    m_limit->setSingleShot(true);
    connect(m_limit, &QTimer::timeout, this, [this] { end({End::How::TimedOut, 0, {}}); });
    m_limit->start(limit);
    process->start(QIODevice::ReadOnly);
    return {};
}

void MediaProcess::stop()
{
    m_ended = nullptr;
    if (!m_process)
        return;
    QProcess *process = std::exchange(m_process, nullptr);
    delete std::exchange(m_limit, nullptr);
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning)
        reapLater(process);
    else
        process->deleteLater();
}

void MediaProcess::end(End end)
{
    Ended ended = std::move(m_ended);
    stop();
    if (ended)
        ended(end);
}
