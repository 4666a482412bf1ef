/*
 * A single process-wide watchdog whose thread, started lazily, shares a map of watches with the
 * callers under one mutex. arm adds a deadline and disarm removes it. The thread sleeps until the
 * earliest deadline, shuts down each socket whose deadline has passed and drops that watch.
 * WatchedStatement ties one arm and disarm to a scope.
 */
#include "store/linkwatchdog.h"

#include <sys/socket.h>

#include <algorithm>

LinkWatchdog::~LinkWatchdog()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // The thread is woken after the flag is set under the lock and then joined, so it never runs
    // on against a destroyed object.
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

LinkWatchdog& LinkWatchdog::instance()
{
    static LinkWatchdog watchdog;
    return watchdog;
}

std::uint64_t LinkWatchdog::arm(int socket, std::chrono::milliseconds limit)
{
    const std::lock_guard lock(m_mutex);
    // The thread starts on the first arm, so a process that never watches a statement never starts
    // one.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Watch numbers start at 1, which lets WatchedStatement use 0 to mean unarmed.
    const std::uint64_t watch = ++m_lastWatch;
    m_watches.emplace(watch, Watch{socket, deadline});
    // A watch already waited on ends earlier than this one: the thread looks again then. Waking it
    // for every statement would cost each one a switch of threads.
    if (m_idle || deadline < m_waitingUntil)
        m_wake.notify_all();
    return watch;
}

void LinkWatchdog::disarm(std::uint64_t watch)
{
    const std::lock_guard lock(m_mutex);
    m_watches.erase(watch);
}

int LinkWatchdog::cuts() const
{
    const std::lock_guard lock(m_mutex);
    return m_cuts;
}

void LinkWatchdog::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_watches.empty()) {
            m_idle = true;
            m_wake.wait(lock);
            m_idle = false;
            continue;
        }
        // The earliest deadline is found again on every round, because watches may have been armed
        // or disarmed while the thread waited.
        m_waitingUntil = std::chrono::steady_clock::time_point::max();
        for (const auto& [watch, armed] : m_watches)
            m_waitingUntil = std::min(m_waitingUntil, armed.deadline);
        // A notify or a spurious wake only leads to a re-scan, because deadlines are compared with
        // the current time below.
        m_wake.wait_until(lock, m_waitingUntil);
        const auto now = std::chrono::steady_clock::now();
        for (auto armed = m_watches.begin(); armed != m_watches.end();) {
            if (now < armed->second.deadline) {
                ++armed;
                continue;
            }
            // Under the lock: the statement cannot finish, and its socket be closed and reused,
            // in between.
            ::shutdown(armed->second.socket, SHUT_RDWR);
            // Removing the watch here makes the later disarm for it do nothing.
            armed = m_watches.erase(armed);
            ++m_cuts;
        }
    }
}

WatchedStatement::WatchedStatement(int socket, std::chrono::milliseconds limit)
{
    if (socket >= 0 && limit.count() > 0)
        m_watch = LinkWatchdog::instance().arm(socket, limit);
}

WatchedStatement::~WatchedStatement()
{
    // A watch the thread already cut is gone from the map, and erasing a missing key does nothing.
    if (m_watch != 0)
        LinkWatchdog::instance().disarm(m_watch);
}
