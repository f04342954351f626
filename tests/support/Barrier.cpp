#include "support/Barrier.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QtTest>

#include <optional>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Barrier {

namespace {

struct ProcessInfo {
    qint64 parent = 0;
    bool zombie = false;
    QByteArrayList arguments;
};

std::optional<ProcessInfo> processInfo(const QString &pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
    const QByteArray text = stat.readAll();
    const QByteArrayList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    ProcessInfo info{fields[1].toLongLong(), fields[0] == "Z", {}};
    QFile cmdline(u"/proc/%1/cmdline"_s.arg(pid));
    if (cmdline.open(QIODevice::ReadOnly))
        info.arguments = cmdline.readAll().split('\0');
    return info;
}

bool anyProcessLeft(const QByteArray &program)
{
    const qint64 self = ::getpid();
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.front() < u'0' || pid.front() > u'9')
            continue;
        const std::optional<ProcessInfo> info = processInfo(pid);
        if (!info)
            continue;
        if (info->parent == self && info->zombie)
            return true;
        const QByteArrayList &args = info->arguments;
        if ((!args.isEmpty() && args[0] == program) || (args.size() > 1 && args[1] == program))
            return true;
    }
    return false;
}

} // namespace

bool eventsDelivered(int timeoutMs)
{
    // A posted call, then a zero-time timer started from it, then a posted
    // call again: each comes after whatever of its kind was queued before.
    bool done = false;
    QObject context;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, &context, [&context, &done] {
        QMetaObject::invokeMethod(&context, [&done] { done = true; }, Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(&context, [&timer] { timer.start(); }, Qt::QueuedConnection);
    return QTest::qWaitFor([&done] { return done; }, timeoutMs);
}

int threadCount()
{
    // Qt's global thread pool (image conversion and scaling while a dialog
    // paints) starts its workers on first use and lets them expire after 30 s
    // idle: they come and go whatever the program does, so they do not count.
    const QDir tasks(u"/proc/self/task"_s);
    int count = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + u"/comm"_s));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "Thread (pooled)")
            ++count;
    }
    return count;
}

bool threadsEndedDownTo(int count, int timeoutMs)
{
    return QTest::qWaitFor([count] { return threadCount() <= count; }, timeoutMs) && eventsDelivered(timeoutMs);
}

bool processesEnded(const QString &program, int timeoutMs)
{
    const QByteArray path = QFile::encodeName(program);
    return QTest::qWaitFor([&path] { return !anyProcessLeft(path); }, timeoutMs) && eventsDelivered(timeoutMs);
}

} // namespace Barrier
