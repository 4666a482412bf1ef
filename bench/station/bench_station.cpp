// brimvale-station as the shop runs it: from its start to the grab it holds and to the lock's
// windows put up (median of several starts, beside the floor of the same program started only to
// print its version), then its CPU and resident memory at rest, locked on a free station and
// unlocked during a rental.
#include "stationrig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Program = QStringLiteral(BRIMVALE_STATION_PROGRAM);
constexpr int Starts = 9;
constexpr int RestSeconds = 20;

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
    const double before = cpuSeconds(pid);
    QTest::qWait(RestSeconds * 1000);
    return {(cpuSeconds(pid) - before) / RestSeconds * 100, residentMegabytes(pid)};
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
    program.kill();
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
    std::printf("starts to held lock, ms:");
    for (double msecs : std::as_const(held))
        std::printf(" %.1f", msecs);
    std::printf("\nstarts to the windows put up, ms:");
    for (double msecs : std::as_const(shown))
        std::printf(" %.1f", msecs);
    std::printf("\n");
    return 0;
}
