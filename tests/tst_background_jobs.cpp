// Jobs off the interface thread: bounded, only the latest delivered, and an
// end with their owner.
#include "support/Barrier.h"
#include "support/Gate.h"
#include "support/TestEnvironment.h"

#include "platform/jobs/BackgroundJobs.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The worker threads of every BackgroundJobs of this process.
int workerCount()
{
    int count = 0;
    for (const QString &task : QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(u"/proc/self/task/%1/comm"_s.arg(task));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == BackgroundJobs::kThreadName)
            ++count;
    }
    return count;
}

// Every worker has ended and what it posted has been delivered.
bool workersEnded()
{
    return QTest::qWaitFor([] { return workerCount() == 0; }, 10000) && Barrier::eventsDelivered();
}

} // namespace

class TestBackgroundJobs : public QObject {
    Q_OBJECT

private slots:
    void onlyTheLatestIsDeliveredAndThreadsAreBounded()
    {
        Gate gate;
        QStringList delivered;
        BackgroundJobs jobs(2, nullptr);
        const auto start = [&](const QString &name) {
            jobs.start(
                    [&gate, name](const std::stop_token &) {
                        gate.pass(name);
                        return name;
                    },
                    [&delivered](const QString &result) { delivered << result; });
        };
        start(u"first"_s);
        QVERIFY(gate.arrived(u"first"_s));
        start(u"second"_s);
        QVERIFY(gate.arrived(u"second"_s));
        // Both threads are held: the third waits until the fourth overtakes it.
        start(u"third"_s);
        start(u"fourth"_s);
        QCOMPARE(workerCount(), 2);

        gate.open();
        QVERIFY(workersEnded());
        QCOMPARE(gate.arrivals(), (QStringList{u"first"_s, u"second"_s, u"fourth"_s}));
        QCOMPARE(delivered, QStringList{u"fourth"_s});
    }

    void endsWithItsOwner()
    {
        bool delivered = false;
        const auto deliver = [&delivered](bool) { delivered = true; };

        // A job that heeds the stop has returned when its owner is gone.
        std::atomic_bool started = false;
        std::atomic_bool returned = false;
        {
            BackgroundJobs jobs(1, nullptr);
            jobs.start(
                    [&started, &returned](const std::stop_token &stop) {
                        started = true;
                        std::mutex mutex;
                        std::condition_variable_any stopped;
                        std::unique_lock lock(mutex);
                        stopped.wait(lock, stop, [] { return false; });
                        returned = true;
                        return true;
                    },
                    deliver);
            QTRY_VERIFY(started);
        }
        QVERIFY(returned);

        // A result that waits in the queue when its owner goes is dropped.
        {
            BackgroundJobs jobs(1, nullptr);
            jobs.start([](const std::stop_token &) { return true; }, deliver);
            // Without handling events, so that the result stays queued.
            while (workerCount() > 0)
                std::this_thread::yield();
        }

        // A job that does not return is left behind and ends on its own.
        Gate gate;
        {
            BackgroundJobs jobs(1, nullptr);
            jobs.start(
                    [&gate](const std::stop_token &) {
                        gate.pass(u"stuck"_s);
                        return true;
                    },
                    deliver);
            QVERIFY(gate.arrived(u"stuck"_s));
        }
        gate.open();
        QVERIFY(workersEnded());
        QVERIFY(!delivered);
    }
};

PIKORA_TEST_MAIN(TestBackgroundJobs)
#include "tst_background_jobs.moc"
