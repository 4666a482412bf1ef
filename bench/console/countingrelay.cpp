/*
 * Relays each Unix-socket connection accepted at m_path to a new connection of its own to
 * m_serverSocket. All of it runs on one background thread, which the constructor starts and the
 * destructor stops. Each read from either side becomes a Chunk that is due at the read time plus
 * the current delay, and it is queued in that side's direction of the Pair. flush writes chunks
 * once they are due. A client read that follows a server read, or is the pair's first, adds one to
 * m_roundTrips. A pair is dropped when a read returns nothing or fails, or when a write fails.
 */
#include "countingrelay.h"

#include <deque>
#include <memory>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// flush looks only at the front chunk, so bytes leave in the order they were read, even if the
// delay is lowered while later chunks wait.
struct Chunk {
    Clock::time_point due;
    std::string bytes;
};

// One client's connection and the relay's own to the server, with what waits to go each way.
struct Pair {
    int client = -1;
    int server = -1;
    std::deque<Chunk> toServer;
    std::deque<Chunk> toClient;
    bool answered = true; // the server spoke last (or nobody yet)
    // Set on a failed or empty read or a failed write. Both descriptors are closed and the pair is
    // erased at the end of the same loop turn.
    bool closed = false;
};

// Copies at most sizeof(sun_path) - 1 bytes, so the zeroed struct keeps the name NUL-terminated
// and a longer path is cut short.
sockaddr_un addressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    return address;
}

// Loops over partial writes. An error or a zero-byte write returns false, which flush's caller
// takes as that side being gone.
bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Passes on what is due; false when a side is gone.
bool flush(int fd, std::deque<Chunk>& queue, Clock::time_point now)
{
    while (!queue.empty() && queue.front().due <= now) {
        if (!writeAll(fd, queue.front().bytes))
            return false;
        queue.pop_front();
    }
    return true;
}

} // namespace

// For example, listenDir "/tmp" and port 5432 give "/tmp/.s.PGSQL.5432". The unlink removes a
// leftover socket file so that bind does not fail on it.
CountingRelay::CountingRelay(const std::string& listenDir, int port, const std::string& serverSocket)
    : m_path(listenDir + "/.s.PGSQL." + std::to_string(port)), m_serverSocket(serverSocket)
{
    ::unlink(m_path.c_str());
    m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(m_path);
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, 8) != 0) {
        // On any failure no thread starts and listening() reports false.
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
        return;
    }
    m_thread = std::thread([this] { run(); });
}

CountingRelay::~CountingRelay()
{
    // run sees the flag within one poll wait, at most about 50 ms. The join comes before the close
    // so the thread never polls a closed listener.
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
    ::unlink(m_path.c_str());
}

void CountingRelay::run()
{
    std::vector<std::unique_ptr<Pair>> pairs;
    char buffer[65536];
    while (!m_stopping) {
        // Layout relied on below: index 0 is the listener, and pair i has its client at 1 + 2i and
        // its server at 2 + 2i.
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
        // Waking at least every 50 ms lets the loop notice m_stopping.
        Clock::time_point next = Clock::now() + std::chrono::milliseconds(50);
        for (const auto& pair : pairs) {
            fds.push_back({pair->client, POLLIN, 0});
            fds.push_back({pair->server, POLLIN, 0});
            for (const std::deque<Chunk>* queue : {&pair->toServer, &pair->toClient})
                if (!queue->empty() && queue->front().due < next)
                    next = queue->front().due;
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
        // poll() counts in milliseconds; a shorter wait spins, which keeps the hold-back exact.
        const int timeout = next - Clock::now() < std::chrono::milliseconds(2) ? 0 : int(wait.count()) - 1;
        // A poll error ends the loop, and the remaining pairs are closed after it.
        if (::poll(fds.data(), fds.size(), timeout) < 0)
            break;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const sockaddr_un address = addressOf(m_serverSocket);
            if (client >= 0 && server >= 0 &&
                ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
                auto pair = std::make_unique<Pair>();
                pair->client = client;
                pair->server = server;
                pairs.push_back(std::move(pair));
            } else {
                if (client >= 0)
                    ::close(client);
                if (server >= 0)
                    ::close(server);
            }
        }
        const Clock::time_point now = Clock::now();
        // The second bound skips pairs accepted in this turn, which have no pollfd entries yet.
        for (size_t i = 0; i < pairs.size() && 1 + 2 * i < fds.size(); ++i) {
            Pair& pair = *pairs[i];
            const auto delay = m_delay.load();
            // POLLHUP is included so that a hang-up leads to a read of 0, which closes the pair.
            if (fds[1 + 2 * i].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = ::read(pair.client, buffer, sizeof(buffer));
                if (n <= 0) {
                    pair.closed = true;
                } else {
                    // The client sends (count 1), sends again before any reply (no count), then
                    // the server replies and the next client send counts as 2.
                    if (pair.answered)
                        ++m_roundTrips;
                    pair.answered = false;
                    pair.toServer.push_back({now + delay, std::string(buffer, size_t(n))});
                }
            }
            if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = ::read(pair.server, buffer, sizeof(buffer));
                if (n <= 0) {
                    pair.closed = true;
                } else {
                    pair.answered = true;
                    pair.toClient.push_back({now + delay, std::string(buffer, size_t(n))});
                }
            }
        }
        // Flushing after the reads lets chunks with zero delay go out in the same turn they
        // arrived.
        for (auto& pair : pairs) {
            const Clock::time_point at = Clock::now();
            if (!flush(pair->server, pair->toServer, at) || !flush(pair->client, pair->toClient, at))
                pair->closed = true;
        }
        // Chunks still queued in a closed pair are dropped with it.
        std::erase_if(pairs, [](const std::unique_ptr<Pair>& pair) {
            if (!pair->closed)
                return false;
            ::close(pair->client);
            ::close(pair->server);
            return true;
        });
    }
    for (const auto& pair : pairs) {
        ::close(pair->client);
        ::close(pair->server);
    }
}
