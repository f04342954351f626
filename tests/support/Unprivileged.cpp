/*
 * Runs one test case of this executable again under setpriv with user and group 65534, and judges
 * it by the exit status and the printed totals.
 */
#include "Unprivileged.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// nobody / nogroup on Debian.
constexpr int kNobody = 65534;
} // namespace

bool Unprivileged::isRoot()
{
    return ::geteuid() == 0;
}

QString Unprivileged::runCase(const QString &function, const QString &tag)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Root's own folders are closed to nobody; the test environment makes its own.
    for (const QString &name : {u"XDG_RUNTIME_DIR"_s, u"XDG_CONFIG_HOME"_s, u"HOME"_s})
        env.remove(name);
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.setWorkingDirectory(u"/"_s);
    // Without --clear-groups the run would keep root's supplementary groups and their access.
    run.start(u"setpriv"_s, {u"--reuid=%1"_s.arg(kNobody), u"--regid=%1"_s.arg(kNobody), u"--clear-groups"_s,
                             u"--"_s, QCoreApplication::applicationFilePath(), u"%1:%2"_s.arg(function, tag)});
    // This is also false when setpriv could not be started, and errorString() then gives the
    // reason.
    if (!run.waitForFinished(60'000))
        return u"the run as nobody did not end: "_s + run.errorString();
    const QString output = QString::fromLocal8Bit(run.readAll());
    // A skipped case still exits with 0, so the totals line must show no skip as well.
    const bool passed = run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 &&
                        output.contains(QRegularExpression(u"Totals: [1-9][0-9]* passed, 0 failed, 0 skipped"_s));
    return passed ? QString() : output;
}
