#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// A relay between a database client and a server's Unix socket that counts the round trips of the
// talk through it and can hold each chunk back for a while, as a shop's network would. Listens on
// `listenDir`/.s.PGSQL.`port` (the socket name libpq makes of host and port) and passes every
// connection on to `serverSocket`.
class CountingRelay
{
public:
    CountingRelay(const std::string& listenDir, int port, const std::string& serverSocket);
    ~CountingRelay();
    CountingRelay(const CountingRelay&) = delete;
    CountingRelay& operator=(const CountingRelay&) = delete;

    bool listening() const { return m_listener >= 0; }
    // Each chunk waits this long before it is passed on, either way.
    void setDelay(std::chrono::microseconds delay) { m_delay = delay; }
    // Times the client spoke after the server had answered (or first), over every connection.
    long roundTrips() const { return m_roundTrips.load(); }

private:
    void run();

    std::string m_path;
    std::string m_serverSocket;
    int m_listener = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::chrono::microseconds> m_delay{std::chrono::microseconds(0)};
    std::atomic<long> m_roundTrips{0};
    std::thread m_thread;
};
