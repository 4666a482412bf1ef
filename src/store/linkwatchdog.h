#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

// Cuts a server connection's socket when a statement has had no answer within its time. A link
// that falls silent (a frozen router or proxy still acknowledges every packet, so neither the
// keep-alives nor the kernel notice) would otherwise hold the counter's window for good; once cut,
// libpq's waiting read returns at once with the connection broken. Connections of several threads
// are watched at once, each for its own statement.
class LinkWatchdog
{
public:
    LinkWatchdog() = default;
    ~LinkWatchdog();
    LinkWatchdog(const LinkWatchdog&) = delete;
    LinkWatchdog& operator=(const LinkWatchdog&) = delete;

    static LinkWatchdog& instance();

    // Watches `socket` for `limit`; gives the watch to hand to disarm().
    std::uint64_t arm(int socket, std::chrono::milliseconds limit);
    // The statement answered in time; the socket is left alone.
    void disarm(std::uint64_t watch);
    // How many sockets were cut so far.
    int cuts() const;

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_stopping = false;
    bool m_idle = false; // waiting for a watch, with no deadline
    struct Watch {
        int socket;
        std::chrono::steady_clock::time_point deadline;
    };
    std::map<std::uint64_t, Watch> m_watches;             // the armed ones
    std::chrono::steady_clock::time_point m_waitingUntil; // the deadline the thread waits for
    std::uint64_t m_lastWatch = 0;
    int m_cuts = 0;
};

// Arms the watchdog for one statement on a server connection's socket (nothing for a negative
// socket or limit 0) and disarms it when the statement is done.
class WatchedStatement
{
public:
    WatchedStatement(int socket, std::chrono::milliseconds limit);
    ~WatchedStatement();
    WatchedStatement(const WatchedStatement&) = delete;
    WatchedStatement& operator=(const WatchedStatement&) = delete;

private:
    std::uint64_t m_watch = 0;
};
