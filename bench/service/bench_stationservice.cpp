// The station service under load: every shop station linked over TLS from this process, check-ins
// and payments committed on the counter's connection, and the time from each commit to the
// station holding its new state; then the process's CPU over a quiet spell and its memory per
// linked station; first, how long all of them take to hold their state when they link at once.
// Usage: bench_stationservice [quiet seconds, default 30]

#include "service/enrolment.h"
#include "service/stationservicethread.h"

#include "base/stations.h"
#include "domain/rentals.h"
#include "domain/shopsettings.h"
#include "domain/stationlinksettings.h"
#include "link/stationbundle.h"
#include "link/stationmessages.h"
#include "link/stationprotocol.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

QElapsedTimer clockSinceStart;
// The station program's first wait before it tries a refused link again.
constexpr std::chrono::milliseconds FirstWait{500};
std::atomic<qint64> committedAt{0};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double residentMiB()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1
               ? double(fields.at(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
               : 0;
}

// Runs the event loop until `done` (looked at every millisecond) or `ms` have passed.
void waitUntil(const std::function<bool()>& done, int ms)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(1);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
}

// Runs the event loop, doing nothing of its own, for `ms`.
void rest(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Station {
    std::unique_ptr<QWebSocket> socket;
    StationState last;
    bool hasState = false;
    qint64 heldAt = 0;
};

double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty()
               ? 0
               : values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size()))));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int quietSeconds = argc > 1 ? std::max(5, atoi(argv[1])) : 30;
    clockSinceStart.start();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Brimvale.db"_s);
    Schema::createDeliveredDatabase(path);
    OpenDatabase(path, QString());
    const int count = Stations::MaxCount;
    ShopSetup::SaveSettings(CounterConnection(),
                            {u"Bench"_s, QString(), Money::fromBaht(20), Money(), count});
    StationLinkSettings settings;
    settings.address = u"127.0.0.1"_s;
    settings.port = quint16(20000 + getpid() % 20000); // clear of a real service on this machine
    SaveStationLinkSettings(CounterConnection(), settings);
    QList<StationBundle> bundles;
    for (int station = 1; station <= count; ++station) {
        const QString folder = dir.filePath(u"com-%1"_s.arg(station));
        if (!Enrolment::enrol(CounterConnection(), dir.path(), station, folder, QDateTime::currentDateTime())
                 .done)
            return 1;
        bundles.append(*StationBundle::load(folder));
    }
    const double bareMiB = residentMiB();

    StationServiceThread thread(path, dir.path());
    CounterConnection().setOnChangeCommitted([&thread] {
        committedAt = clockSinceStart.nsecsElapsed();
        thread.changesCommitted();
    });
    quint16 port = 0;
    waitUntil([&] { return (port = thread.service()->port()) != 0; }, 10000);
    const double serviceMiB = residentMiB();

    std::vector<Station> stations(count);
    QTimer heartbeat;
    const QUrl url(u"wss://127.0.0.1:%1"_s.arg(port));
    int refused = 0;
    QElapsedTimer linking;
    linking.start();
    for (int i = 0; i < count; ++i) {
        Station& station = stations[i];
        station.socket = std::make_unique<QWebSocket>();
        station.socket->setSslConfiguration(bundles.at(i).clientConfiguration());
        QObject::connect(station.socket.get(), &QWebSocket::connected, station.socket.get(), [&station] {
            station.socket->sendTextMessage(QString::fromUtf8(StationMessages::hello(u"bench 1"_s)));
        });
        QObject::connect(station.socket.get(), &QWebSocket::textMessageReceived, station.socket.get(),
                         [&station](const QString& frame) {
                             if (const auto state = StationMessages::readState(frame.toUtf8())) {
                                 station.last = *state;
                                 station.hasState = true;
                                 station.heldAt = clockSinceStart.nsecsElapsed();
                             }
                         });
        QObject::connect(&heartbeat, &QTimer::timeout, station.socket.get(), [&station] {
            station.socket->sendTextMessage(QString::fromUtf8(StationMessages::heartbeat(true)));
        });
        // All from one address here, so beyond the listener's cap per address a station is refused
        // and tries again after the station program's first wait, as it would.
        QObject::connect(station.socket.get(), &QWebSocket::disconnected, station.socket.get(),
                         [&station, &refused, url] {
                             if (station.hasState)
                                 return;
                             ++refused;
                             QTimer::singleShot(FirstWait, station.socket.get(),
                                                [&station, url] { station.socket->open(url); });
                         });
        station.socket->open(url);
    }
    heartbeat.start(StationProtocol::HeartbeatInterval);
    waitUntil(
        [&] {
            return std::all_of(stations.begin(), stations.end(), [](const Station& s) { return s.hasState; });
        },
        60000);
    const double linkingMs = double(linking.nsecsElapsed()) / 1e6;
    const int linked =
        int(std::count_if(stations.begin(), stations.end(), [](const Station& s) { return s.hasState; }));
    const double linkedMiB = residentMiB();

    // Each round: a check-in on the next station, then its payment; each commit timed until the
    // station holds the new state.
    QList<double> latencies;
    const int commits = 200;
    for (int i = 0; i < commits; ++i) {
        const int index = (i / 2) % count;
        const QString comId = Stations::number(index + 1);
        Station& station = stations[index];
        const bool checkIn = i % 2 == 0;
        if (checkIn)
            WriteCheckIn(CounterConnection(), comId, QString(), u"bench"_s, 60, QDateTime::currentDateTime());
        else
            RecordPayment(CounterConnection(),
                          *PrepareCheckOut(CounterConnection(), comId, QDateTime::currentDateTime()),
                          Money());
        const StationState::Use wanted = checkIn ? StationState::Use::InUse : StationState::Use::Free;
        const qint64 from = committedAt;
        waitUntil([&] { return station.last.use == wanted && station.heldAt > from; }, 5000);
        if (station.last.use == wanted && station.heldAt > from)
            latencies.append(double(station.heldAt - from) / 1e6);
    }

    // At rest: only heartbeats and the minute's states.
    const double cpuBefore = cpuSeconds();
    QElapsedTimer quiet;
    quiet.start();
    rest(quietSeconds * 1000);
    const double cpuShare = (cpuSeconds() - cpuBefore) / (double(quiet.elapsed()) / 1000.0) * 100.0;

    std::printf("\nstation service, %d stations linked over TLS on 127.0.0.1 (service in its own thread)\n",
                linked);
    std::printf("%-52s %12s %10s\n", "measure", "value", "goal");
    std::printf("%-52s %9.1f ms\n", "all linking at once (one address) -> all hold state", linkingMs);
    std::printf("%-52s %12d\n", "refused over the per-address cap, tried again", refused);
    std::printf("%-52s %9.1f ms %10s\n", "commit -> station holds state, median", percentile(latencies, 0.5),
                "<= 100");
    std::printf("%-52s %9.1f ms %10s\n", "commit -> station holds state, 99th percentile",
                percentile(latencies, 0.99), "<= 500");
    std::printf("%-52s %12lld\n", "commits timed / made", (long long)latencies.size());
    std::printf("%-52s %10.2f %% %10s\n", "CPU at rest, whole process (service + stations)", cpuShare,
                "<= 1 %");
    std::printf("%-52s %9.1f MiB\n", "resident: service started, no stations", serviceMiB - bareMiB);
    std::printf("%-52s %9.0f KiB\n", "resident per linked station (both ends of the link)",
                linked ? (linkedMiB - serviceMiB) * 1024.0 / linked : 0.0);
    CounterConnection().setOnChangeCommitted({});
    stations.clear();
    return 0;
}
