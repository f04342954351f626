#pragma once

#include <QString>

// Barriers for the checks that something did not happen: each waits for an
// event that must come after the one that must not, instead of a fixed time.
namespace Barrier {

// Every event posted and every zero-time timer started before the call has
// been delivered. False when that did not happen within timeoutMs.
[[nodiscard]] bool eventsDelivered(int timeoutMs = 5000);

// The number of threads of this process, less the workers of Qt's global
// thread pool.
[[nodiscard]] int threadCount();

// The process is down to `count` threads (the workers started since it had
// that many have ended) and the events they posted have been delivered.
[[nodiscard]] bool threadsEndedDownTo(int count, int timeoutMs = 10000);

// No process runs `program` (as its executable or as the script that its
// interpreter runs), no child of this process waits to be reaped, and the
// events posted meanwhile have been delivered.
[[nodiscard]] bool processesEnded(const QString &program, int timeoutMs = 10000);

} // namespace Barrier
