#include "platform/ui/DateTimePanel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace DateTimePanel {

namespace {

struct Tool {
    QString program;
    QStringList arguments;
};

// The date and time tools of each desktop, as XDG_CURRENT_DESKTOP names it.
struct DesktopTools {
    QStringView desktop;
    std::vector<Tool> tools;
};

const std::vector<DesktopTools> &desktopTools()
{
    static const std::vector<DesktopTools> table{
        {u"GNOME", {{u"gnome-control-center"_s, {u"datetime"_s}}}},
        // Plasma 6, then Plasma 5.
        {u"KDE", {{u"systemsettings"_s, {u"kcm_clock"_s}}, {u"kcmshell5"_s, {u"kcm_clock"_s}}}},
        {u"LXQt", {{u"lxqt-admin-time"_s, {}}}},
        // Xfce and MATE have none of their own; their setups use this one.
        {u"XFCE", {{u"time-admin"_s, {}}}},
        {u"MATE", {{u"time-admin"_s, {}}}},
    };
    return table;
}

bool listed(const std::vector<Tool> &tools, const QString &program)
{
    return std::any_of(tools.cbegin(), tools.cend(), [&program](const Tool &t) { return t.program == program; });
}

// The running desktop's tools first, then every other one; fitting gets the
// names of the first ones (of all, on a desktop we do not know).
std::vector<Tool> candidates(const QString &currentDesktop, QStringList &fitting)
{
    const QStringList names = currentDesktop.split(u':', Qt::SkipEmptyParts);
    const auto running = [&names](const DesktopTools &entry) {
        return std::any_of(names.cbegin(), names.cend(), [&entry](const QString &name) {
            return name.compare(entry.desktop, Qt::CaseInsensitive) == 0;
        });
    };
    std::vector<Tool> tools;
    for (const bool ownDesktop : {true, false}) {
        for (const DesktopTools &entry : desktopTools()) {
            if (running(entry) != ownDesktop)
                continue;
            for (const Tool &tool : entry.tools) {
                if (!listed(tools, tool.program))
                    tools.push_back(tool);
            }
        }
        if (ownDesktop && !tools.empty()) {
            for (const Tool &tool : tools)
                fitting.append(tool.program);
        }
    }
    if (fitting.isEmpty()) {
        for (const Tool &tool : tools)
            fitting.append(tool.program);
    }
    return tools;
}

QString failedStart(const QString &path)
{
    return u"日付と時刻の設定ツール %1 を起動できませんでした。"_s.arg(path);
}

// How a process ended, for the user; nullopt for a success.
std::optional<QString> failure(int status)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return u"終了ステータス %1 で終了しました。"_s.arg(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const char *name = sigabbrev_np(WTERMSIG(status));
        const QString signal = name ? u"SIG"_s + QString::fromLatin1(name) : QString::number(WTERMSIG(status));
        return u"シグナル %1 で終了しました。"_s.arg(signal);
    }
    return std::nullopt;
}

// glibc 2.36 declares pidfd_open without C linkage for C++.
int pidfdOpen(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// A started tool, our child: its end within kStartWatchMs is told when it is
// a failure; later ends are only reaped. It lives under the application, so
// that its end is seen whoever started it; at the application's end it is
// let go, and the tool, orphaned, is reaped by the system.
class StartWatch final : public QObject {
public:
    StartWatch(pid_t pid, QString path, QObject *context, FailedStart failed)
        : QObject(QCoreApplication::instance()), m_pid(pid), m_path(std::move(path)), m_context(context),
          m_failed(std::move(failed)), m_pidfd(pidfdOpen(pid))
    {
        m_started.start();
        if (m_pidfd >= 0) {
            auto *ended = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
            connect(ended, &QSocketNotifier::activated, this, &StartWatch::reap);
        } else {
            // Without process descriptors the end is looked for now and then.
            auto *poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, &StartWatch::reap);
            poll->start(kStartWatchMs / 10);
        }
    }
    ~StartWatch() override
    {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }
    StartWatch(const StartWatch &) = delete;
    StartWatch &operator=(const StartWatch &) = delete;

private:
    void reap()
    {
        int status = 0;
        const pid_t reaped = ::waitpid(m_pid, &status, WNOHANG);
        if (reaped == 0 || (reaped < 0 && errno == EINTR))
            return;
        const FailedStart failed = std::exchange(m_failed, nullptr);
        deleteLater();
        if (reaped != m_pid || !failed || !m_context || m_started.hasExpired(kStartWatchMs))
            return;
        if (const std::optional<QString> how = failure(status))
            failed(failedStart(m_path) + u'\n' + *how);
    }

    const pid_t m_pid;
    const QString m_path;
    const QPointer<QObject> m_context;
    FailedStart m_failed;
    const int m_pidfd;
    QElapsedTimer m_started;
};

// Starts path with the arguments as a child in a session of its own, with the
// signals at their defaults and none blocked; the child's id, or nullopt.
std::optional<pid_t> spawn(const QString &path, const QStringList &arguments)
{
    std::vector<QByteArray> words{QFile::encodeName(path)};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return std::nullopt;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv.front(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return std::nullopt;
    return pid;
}

} // namespace

Outcome open(QObject *context, FailedStart failed)
{
    QStringList fitting;
    const std::vector<Tool> tools = candidates(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), fitting);
    for (const Tool &tool : tools) {
        const QString path = QStandardPaths::findExecutable(tool.program);
        if (path.isEmpty())
            continue;
        // An argument list, never a shell: nothing in it is interpreted.
        const std::optional<pid_t> pid = spawn(path, tool.arguments);
        if (!pid)
            return Failure{failedStart(path)};
        new StartWatch(*pid, path, context, std::move(failed));
        return {};
    }
    return Failure{u"日付と時刻の設定ツールが見つかりません。\n"
                   u"このデスクトップでは次のツールが使えます: %1\n"
                   u"端末からは timedatectl で設定できます (例: timedatectl set-time \"2026-12-24 07:30:00\")。"_s
                           .arg(fitting.join(u", "_s))};
}

} // namespace DateTimePanel
