#pragma once

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>

// Holds jobs on worker threads until the test opens it, and tells the test
// which jobs have arrived. The gate must outlive the jobs that pass it: a
// test opens it and waits for the workers to end (Barrier::threadsEndedDownTo).
class Gate {
public:
    Gate() = default;
    ~Gate() { open(); }

    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;

    // On a worker thread: records the arrival of `name` and waits until the
    // gate is open (at most 10 s, so that a failed test does not hang).
    void pass(const QString &name);

    // On the test's thread, which handles its events meanwhile: `name` has
    // arrived within timeoutMs.
    [[nodiscard]] bool arrived(const QString &name, int timeoutMs = 5000) const;
    // Every arrival so far, in order.
    [[nodiscard]] QStringList arrivals() const;

    void open();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
    QStringList m_arrivals;
};
