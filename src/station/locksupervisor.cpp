/*
 * Keeps the station's lock and runs the visible part as a child process. It grabs the lock first,
 * then starts the same executable again with one end of a socketpair on descriptor 3, and loops on
 * poll over the display connection and that socket. On each turn it reaps the child and restarts
 * it if it is gone, pausing first when it died within a second. It engages the lock unless a child
 * heard from within SilenceLimitMs asked to unlock, keeps the child's windows above the cover, and
 * sends "held 1" or "held 0" whenever that changes. A stop signal only sets a flag; the loop then
 * ends the child with SIGTERM and, failing that, SIGKILL.
 */
#include "station/locksupervisor.h"

#include "station/x11lockholder.h"

#include <QFile>
#include <QLoggingCategory>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace std::chrono_literals;

namespace LockSupervisor {

namespace {

Q_LOGGING_CATEGORY(lcSupervisor, "brimvale.station.lock")

using Clock = std::chrono::steady_clock;

// The child's socket is this descriptor in the child.
constexpr int ChildDescriptor = 3;
// A child that ends sooner than this after its start is started again only after a pause, so that
// one that can't start (a missing library, say) does not take a core.
constexpr auto QuickDeath = 1s;
constexpr auto PauseAfterQuickDeath = 500ms;

// Written only by onStop and read by the main loop; a signal arriving during poll cuts the wait
// short, so the loop sees it on its next test.
volatile std::sig_atomic_t stopSignal = 0;

void onStop(int signal)
{
    stopSignal = signal;
}

// One run of the child process; spawn replaces the whole struct, so nothing an earlier child said
// carries over.
struct Child {
    pid_t pid = -1;
    int socket = -1;
    QByteArray buffer;
    bool wantsUnlock = false;
    std::vector<xcb_window_t> windows;
    // Empty until the first "held" line, so each new child is told the lock's state on its first
    // loop turn.
    std::optional<bool> toldHeld;
    // Compared with QuickDeath when the socket closes, to choose between restarting now and
    // pausing.
    Clock::time_point started;
    Clock::time_point lastHeard;

    // Needs both a live process and an open socket; when only one is left, the loop closes the
    // socket or kills the process.
    bool running() const { return pid > 0 && socket >= 0; }
};

// Everything the child needs, made before the fork: between fork and exec only what is safe there.
struct Launch {
    QByteArray program;
    std::vector<QByteArray> arguments;
    std::vector<char*> argv;
};

// argv holds pointers into the arguments' buffers, so it is built only after every argument is
// pushed, and the Launch must not change afterwards. The program is the running executable's
// resolved path, also passed as argv[0].
Launch launchOf(const QStringList& childArguments)
{
    Launch launch;
    launch.program = QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    launch.arguments.push_back(launch.program);
    for (const QString& argument : childArguments)
        launch.arguments.push_back(QFile::encodeName(argument));
    for (QByteArray& argument : launch.arguments)
        launch.argv.push_back(argument.data());
    launch.argv.push_back(nullptr);
    return launch;
}

bool spawn(Launch& launch, Child& child)
{
    int sockets[2];
    // SOCK_CLOEXEC keeps both ends out of any exec; the child's end reaches its exec only through
    // the descriptor set up below.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return false;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(sockets[0]);
        ::close(sockets[1]);
        return false;
    }
    if (pid == 0) {
        // The child goes with the lock: it must never be left showing a strip over an unlocked screen.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would ever come, so the
        // child gives up at once.
        if (::getppid() != parent)
            ::_exit(1);
        // dup2 onto the same descriptor does nothing and would leave close-on-exec set, so that
        // case clears the flag directly; in the other case the copy made by dup2 comes without the
        // flag.
        if (sockets[1] == ChildDescriptor)
            ::fcntl(ChildDescriptor, F_SETFD, 0);
        else if (::dup2(sockets[1], ChildDescriptor) < 0)
            ::_exit(1);
        // The parent ignores SIGPIPE, and an ignored signal stays ignored across exec, so the
        // child gets the defaults back.
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        ::execv(launch.program.constData(), launch.argv.data());
        ::_exit(127);
    }
    ::close(sockets[1]);
    // Windows, wishes and toldHeld of the last child are dropped, and lastHeard starts now, so a
    // new child has SilenceLimitMs to speak before it counts as silent.
    child = Child();
    child.pid = pid;
    child.socket = sockets[0];
    child.started = child.lastHeard = Clock::now();
    qCInfo(lcSupervisor) << "started the station's windows as process" << pid;
    return true;
}

void send(Child& child, const QByteArray& line)
{
    if (child.socket < 0)
        return;
    const QByteArray bytes = line + '\n';
    // A line the socket can't take now is dropped: the child hears the next one.
    if (::send(child.socket, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
        errno != EAGAIN)
        qCWarning(lcSupervisor) << "can't tell the station's windows:" << std::strerror(errno);
}

void hear(Child& child, const QByteArray& line)
{
    child.lastHeard = Clock::now();
    // Every line counts as a sign of life. A windows line replaces the list: "windows 12 0 x 34"
    // leaves 12 and 34, because zero and words that are not numbers are skipped.
    if (line == Line::Lock) {
        child.wantsUnlock = false;
    } else if (line == Line::Unlock) {
        child.wantsUnlock = true;
    } else if (line.startsWith(Line::Windows)) {
        child.windows.clear();
        const QList<QByteArray> words = line.split(' ');
        for (qsizetype i = 1; i < words.size(); ++i) {
            bool ok = false;
            const uint window = words[i].toUInt(&ok);
            if (ok && window != 0)
                child.windows.push_back(window);
        }
    }
}

// Reads what the child said; false when it closed the socket.
bool read(Child& child)
{
    char bytes[4096];
    const ssize_t got = ::recv(child.socket, bytes, sizeof bytes, MSG_DONTWAIT);
    // Zero bytes means the peer closed; EAGAIN or EINTR only means there is nothing to read right
    // now.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
        return false;
    if (got > 0) {
        child.buffer.append(bytes, got);
        for (const QByteArray& line : takeLines(child.buffer))
            hear(child, line);
        // A child that floods the socket without a line end is not one of ours.
        if (child.buffer.size() > 64 * 1024)
            return false;
    }
    return true;
}

void end(Child& child, int signal)
{
    // Closing the socket makes running() false at once; the process is signalled only while its
    // pid is known, and reap clears that pid.
    if (child.socket >= 0)
        ::close(child.socket);
    child.socket = -1;
    if (child.pid > 0)
        ::kill(child.pid, signal);
}

void reap(Child& child)
{
    int status = 0;
    pid_t pid = 0;
    // Waits for any child without blocking, so no finished process is left as a zombie; only the
    // station child's pid is logged and cleared.
    while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
        if (pid != child.pid)
            continue;
        qCWarning(lcSupervisor) << "the station's windows ended"
                                << (WIFSIGNALED(status) ? "by signal" : "with")
                                << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        child.pid = -1;
    }
}

int millisecondsTo(Clock::time_point moment)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(moment - Clock::now()).count();
    // Capped at 1000 ms so the loop wakes at least once a second, and at 0 for a moment already
    // past.
    return int(std::clamp<long long>(left, 0, 1000));
}

} // namespace

std::vector<QByteArray> takeLines(QByteArray& buffer)
{
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    // "a\nb\nc" returns "a" and "b" and leaves "c" in the buffer; an empty line comes back as an
    // empty array, which hear ignores.
    for (qsizetype end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n', start)) {
        lines.push_back(buffer.mid(start, end - start));
        start = end + 1;
    }
    buffer.remove(0, start);
    return lines;
}

int run(const QStringList& childArguments)
{
    struct sigaction stop = {};
    stop.sa_handler = onStop;
    ::sigaction(SIGTERM, &stop, nullptr);
    ::sigaction(SIGINT, &stop, nullptr);
    // The loop may write to the socket of a child that is gone; the sends also pass MSG_NOSIGNAL.
    std::signal(SIGPIPE, SIG_IGN);
    ::setenv(DescriptorVariable, QByteArray::number(ChildDescriptor).constData(), 1);

    X11LockHolder holder;
    // Locked first, before the child loads the toolkit, its plugins and fonts.
    holder.keep();
    Launch launch = launchOf(childArguments);
    Child child;
    Clock::time_point nextStart = Clock::now();
    bool announcedWaiting = false;

    while (!stopSignal) {
        reap(child);
        // The process has been reaped but its socket is still open: close it. The kill is skipped
        // because reap has set the pid to -1.
        if (child.socket >= 0 && child.pid < 0)
            end(child, SIGKILL);
        // The socket is closed but the process is alive: it gets SIGKILL again on each turn until
        // reap sees it end, and no new child is started meanwhile.
        if (child.pid > 0 && child.socket < 0) {
            ::kill(child.pid, SIGKILL);
        } else if (child.pid < 0 && Clock::now() >= nextStart && holder.descriptor() >= 0) {
            // Started once the display lets this account in: before, the toolkit would only fail.
            if (!spawn(launch, child))
                nextStart = Clock::now() + PauseAfterQuickDeath;
        }

        // Unlocking needs a running child that asked for it and spoke within SilenceLimitMs. A
        // child last heard 3.2 s ago keeps the station locked even if its last word was unlock.
        const bool listening =
            child.running() && Clock::now() - child.lastHeard < std::chrono::milliseconds(SilenceLimitMs);
        holder.setEngaged(!(listening && child.wantsUnlock));
        holder.setAbove(child.windows);
        holder.keep();
        // Warns once per loss of the display connection, not on every turn.
        if (holder.descriptor() < 0 && !announcedWaiting) {
            qCWarning(lcSupervisor) << "the display is not there or refuses this account; trying again";
            announcedWaiting = true;
        } else if (holder.descriptor() >= 0) {
            announcedWaiting = false;
        }
        if (child.running() && child.toldHeld != holder.held()) {
            send(child, QByteArray(Line::Held) + (holder.held() ? " 1" : " 0"));
            child.toldHeld = holder.held();
        }

        pollfd waits[2] = {{holder.descriptor(), POLLIN, 0}, {child.socket, POLLIN, 0}};
        // While a child runs, the loop also wakes just after its silence limit. A child last heard
        // 2400 ms ago gives 600 + 1 ms; the extra millisecond puts the wake past the limit, which
        // listening tests with a strict less-than.
        int timeout = int(holder.nextTurn().count());
        if (child.running())
            timeout = std::min(
                timeout, millisecondsTo(child.lastHeard + std::chrono::milliseconds(SilenceLimitMs)) + 1);
        else
            timeout = std::min(timeout, millisecondsTo(nextStart));
        ::poll(waits, 2, timeout);
        holder.readEvents();
        // A lost connection is told at once, before it is made again: the service hears of it.
        if (child.running() && child.toldHeld == true && !holder.held()) {
            send(child, QByteArray(Line::Held) + " 0");
            child.toldHeld = false;
        }
        // Hang-up and error also lead into read, which then sees the close. A child that lived
        // less than QuickDeath waits PauseAfterQuickDeath before the next spawn.
        if (child.socket >= 0 && (waits[1].revents & (POLLIN | POLLHUP | POLLERR)) && !read(child)) {
            end(child, SIGKILL);
            if (Clock::now() - child.started < QuickDeath)
                nextStart = Clock::now() + PauseAfterQuickDeath;
            else
                nextStart = Clock::now();
        }
    }

    qCInfo(lcSupervisor) << "stopped by signal" << int(stopSignal);
    end(child, SIGTERM);
    // Gives the child up to 40 × 50 ms = 2 s to end after SIGTERM, then sends SIGKILL and waits
    // for it blocking.
    for (int i = 0; i < 40 && child.pid > 0; ++i) {
        ::usleep(50000);
        reap(child);
    }
    if (child.pid > 0) {
        ::kill(child.pid, SIGKILL);
        ::waitpid(child.pid, nullptr, 0);
    }
    return 0;
}

} // namespace LockSupervisor
