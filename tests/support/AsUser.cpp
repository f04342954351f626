/*
 * Forks when root so that the parent keeps its own ids while body runs under others.
 */
#include "support/AsUser.h"

#include <QDirIterator>
#include <QFile>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace AsUser {

bool isRoot()
{
    return ::geteuid() == 0;
}

uid_t effective(uid_t uid)
{
    return isRoot() ? uid : ::geteuid();
}

int run(uid_t uid, const std::function<int()> &body)
{
    if (!isRoot())
        return body();
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const gid_t gid = uid;
        // The uid goes last: once root is given up, the process may no longer change its groups or
        // gid.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(255);
        ::_exit(body());
    }
    int status = 0;
    // 255 marks a failed switch, so a body returning 255 also gives -1. An exit status keeps eight
    // bits: 256 would arrive as 0.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

bool give(const QString &path, uid_t uid)
{
    if (!isRoot())
        return true;
    const auto chown = [uid](const QString &p) {
        return ::lchown(QFile::encodeName(p).constData(), uid, uid) == 0;
    };
    bool ok = chown(path);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // chown stands left of && so that one failure does not stop the remaining entries.
    while (it.hasNext())
        ok = chown(it.next()) && ok;
    return ok;
}

} // namespace AsUser
