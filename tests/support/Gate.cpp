/*
 * Parks worker threads on a condition variable while the test thread polls their names under the
 * same mutex.
 */
#include "support/Gate.h"

#include <QtTest>

#include <chrono>

void Gate::pass(const QString &name)
{
    std::unique_lock lock(m_mutex);
    m_arrivals << name;
    // The predicate also lets a job straight through that arrives after open().
    m_opened.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
}

bool Gate::arrived(const QString &name, int timeoutMs) const
{
    return QTest::qWaitFor([this, &name] { return arrivals().contains(name); }, timeoutMs);
}

QStringList Gate::arrivals() const
{
    const std::lock_guard lock(m_mutex);
    return m_arrivals;
}

void Gate::open()
{
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_opened.notify_all();
}
