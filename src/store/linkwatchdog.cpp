#include "store/linkwatchdog.h"

#include <sys/socket.h>

LinkWatchdog::~LinkWatchdog()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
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
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_watch = ++m_lastWatch;
    m_socket = socket;
    m_deadline = std::chrono::steady_clock::now() + limit;
    // A watch already waited on ends earlier than this one: the thread looks again then. Waking it
    // for every statement would cost each one a switch of threads.
    if (m_idle)
        m_wake.notify_all();
    return m_watch;
}

void LinkWatchdog::disarm(std::uint64_t watch)
{
    const std::lock_guard lock(m_mutex);
    if (m_watch == watch)
        m_watch = 0;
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
        if (m_watch == 0) {
            m_idle = true;
            m_wake.wait(lock);
            m_idle = false;
            continue;
        }
        const std::uint64_t watch = m_watch;
        if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_watch == watch &&
            std::chrono::steady_clock::now() >= m_deadline) {
            // Under the lock: the statement cannot finish, and its socket be closed and reused,
            // in between.
            ::shutdown(m_socket, SHUT_RDWR);
            m_watch = 0;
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
    if (m_watch != 0)
        LinkWatchdog::instance().disarm(m_watch);
}
