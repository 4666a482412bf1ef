// brimvale-station as the shop runs it: from its start to the grab it holds and to the lock's
// windows put up (median of several starts, beside the floor of the same program started only to
// print its version), then its CPU and resident memory at rest (both of its processes), locked on
// a free station and unlocked during a rental, and how soon the lock holds again after another
// client ended its connection to the display (median and worst of 20).
#include "stationrig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Program = QStringLiteral(BRIMVALE_STATION_PROGRAM);
constexpr int Starts = 9;
constexpr int RestSeconds = 20;
constexpr int Relocks = 20;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

QProcessEnvironment environment(const QString& display)
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(u"DISPLAY"_s, display);
    variables.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    variables.insert(u"QT_LOGGING_RULES"_s, u"brimvale.station.lock.info=true"_s);
    return variables;
}

struct Start {
    double held = -1;  // ms from starting the program to its saying it holds the grab
    double shown = -1; // ... and to its putting up the lock's windows
};

Start startToHeld(const QString& display, const QString& bundle)
{
    QProcess program;
    program.setProcessEnvironment(environment(display));
    QElapsedTimer clock;
    clock.start();
    program.start(Program, {u"--bundle"_s, bundle});
    QByteArray said;
    Start start;
    // A program that never says it put the windows up is given a few seconds after the grab.
    while ((start.held < 0 || start.shown < 0) &&
           clock.elapsed() < (start.held < 0 ? 20000 : start.held + 3000)) {
        program.waitForReadyRead(20);
        said += program.readAllStandardError();
        if (start.held < 0 && said.contains("lock held"))
            start.held = clock.nsecsElapsed() / 1e6;
        if (start.shown < 0 && said.contains("lock shown"))
            start.shown = clock.nsecsElapsed() / 1e6;
    }
    program.kill();
    program.waitForFinished();
    return start;
}

double versionOnly()
{
    QProcess program;
    QElapsedTimer clock;
    clock.start();
    program.start(Program, {u"--version"_s});
    program.waitForFinished();
    return clock.nsecsElapsed() / 1e6;
}

// The process and the processes it started (the lock's windows run in a child of the lock).
QList<qint64> family(qint64 pid)
{
    QList<qint64> found{pid};
    const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs);
    for (const QString& other : pids) {
        QFile stat(u"/proc/%1/stat"_s.arg(other));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.value(1).toLongLong() == pid)
            found.append(other.toLongLong());
    }
    return found;
}

// Another client of the server: whether it could take the keyboard, and ending the connection of
// the client that made a window, as xkill does.
class Rival
{
public:
    explicit Rival(const QString& display)
        : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        if (!xcb_connection_has_error(m_connection))
            m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~Rival() { xcb_disconnect(m_connection); }
    bool ok() const { return m_screen && !xcb_connection_has_error(m_connection); }

    bool keyboardFree()
    {
        const auto cookie = xcb_grab_keyboard(m_connection, 0, m_screen->root, XCB_CURRENT_TIME,
                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(m_connection, cookie, nullptr);
        const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        return free;
    }

    // The lowest shown window over the whole screen: the lock's cover.
    xcb_window_t cover()
    {
        xcb_window_t found = 0;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_screen->root), nullptr);
        if (!tree)
            return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
            xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, children[i]), nullptr);
            if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                geometry->width == m_screen->width_in_pixels &&
                geometry->height == m_screen->height_in_pixels)
                found = children[i];
            std::free(attributes);
            std::free(geometry);
        }
        std::free(tree);
        return found;
    }

    // Ends the connection of the client that made `window`; returns once the server has done it.
    void kill(xcb_window_t window)
    {
        xcb_kill_client(m_connection, window);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_connection_t* m_connection;
    const xcb_screen_t* m_screen = nullptr;
};

// From the lock's connection ended to the keyboard held again, in ms; -1 when it never came back.
double relock(Rival& rival)
{
    const xcb_window_t cover = rival.cover();
    if (!cover || rival.keyboardFree())
        return -1;
    QElapsedTimer clock;
    rival.kill(cover);
    clock.start();
    while (clock.elapsed() < 10000) {
        if (!rival.keyboardFree())
            return clock.nsecsElapsed() / 1e6;
        // Asked every 2 ms: a rival that held the keyboard without a pause would hold the lock off.
        QThread::usleep(2000);
    }
    return -1;
}

// The process's CPU time in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the 14th and 15th fields, counted from the state after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double residentMegabytes(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

struct Rest {
    double cpuPercent = 0;
    double residentMb = 0;
};

Rest atRest(qint64 pid)
{
    const auto cpu = [pid] {
        double seconds = 0;
        for (qint64 process : family(pid))
            seconds += cpuSeconds(process);
        return seconds;
    };
    const double before = cpu();
    QTest::qWait(RestSeconds * 1000);
    double resident = 0;
    for (qint64 process : family(pid))
        resident += residentMegabytes(process);
    return {(cpu() - before) / RestSeconds * 100, resident};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    StationRig rig;
    const QString display = rig.startX();
    if (display.isEmpty() || !rig.makeKeys() || !rig.startService()) {
        std::fprintf(stderr, "could not start the X server, make the keys or start the service\n");
        return 1;
    }
    const QString bundle = rig.goodBundle();

    QList<double> held;
    QList<double> shown;
    QList<double> floor;
    for (int i = 0; i < Starts; ++i) {
        const Start start = startToHeld(display, bundle);
        held.append(start.held);
        shown.append(start.shown);
        floor.append(versionOnly());
        QTest::qWait(300);
    }

    QProcess program;
    program.setProcessEnvironment(environment(display));
    rig.send(StationRig::freeState());
    program.start(Program, {u"--bundle"_s, bundle});
    while (rig.locked() != std::optional(true))
        QTest::qWait(50);
    QTest::qWait(2000);
    const Rest locked = atRest(program.processId());
    rig.send(StationRig::inUse(120, 600));
    while (rig.locked() != std::optional(false))
        QTest::qWait(50);
    QTest::qWait(2000);
    const Rest inUse = atRest(program.processId());

    // The lock's connection ended by another client (xkill) while locked: the time until the
    // keyboard is held again, by the lock itself.
    rig.send(StationRig::freeState());
    while (rig.locked() != std::optional(true))
        QTest::qWait(50);
    Rival rival(display);
    QList<double> relocks;
    int lost = 0;
    for (int i = 0; i < Relocks && rival.ok(); ++i) {
        QTest::qWait(300);
        const double msecs = relock(rival);
        if (msecs < 0)
            ++lost;
        else
            relocks.append(msecs);
    }
    program.terminate();
    program.waitForFinished();

    std::printf("| step | median | floor | ratio | goal |\n|---|---:|---:|---:|---|\n");
    std::printf("| start to held lock, ms (%d starts) | %.1f | %.1f | %.2f | <= 300 |\n", Starts,
                median(held), median(floor), median(held) / median(floor));
    std::printf("| start to the lock's windows put up, ms | %.1f | %.1f | %.2f | |\n", median(shown),
                median(floor), median(shown) / median(floor));
    std::printf("| CPU at rest, locked, %% of a core (%d s) | %.2f | | | <= 0.5 |\n", RestSeconds,
                locked.cpuPercent);
    std::printf("| CPU at rest, in use, %% of a core (%d s) | %.2f | | | <= 0.5 |\n", RestSeconds,
                inUse.cpuPercent);
    std::printf("| resident memory, locked, MB | %.1f | | | <= 60 |\n", locked.residentMb);
    std::printf("| resident memory, in use, MB | %.1f | | | <= 60 |\n", inUse.residentMb);
    std::printf(
        "| lock's connection ended to held again, ms (%d tries, %d never) | %.1f | | | worst %.1f |\n",
        int(relocks.size()) + lost, lost, median(relocks),
        relocks.isEmpty() ? -1.0 : *std::max_element(relocks.begin(), relocks.end()));
    std::printf("starts to held lock, ms:");
    for (double msecs : std::as_const(held))
        std::printf(" %.1f", msecs);
    std::printf("\nstarts to the windows put up, ms:");
    for (double msecs : std::as_const(shown))
        std::printf(" %.1f", msecs);
    std::printf("\n");
    return 0;
}
