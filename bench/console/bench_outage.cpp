// A counter on a PostgreSQL server riding out an outage: the time from the server taking
// connections again to the counter's board showing what another counter did meanwhile, after
// outages of several lengths; and what the link's bounds (connect timeout, keep-alives, statement
// timeout and the watch on each statement) cost a normal payment, beside the same payments on a
// connection without them.
//
//   BRIMVALE_BENCH_POSTGRES=ADDRESS bench_outage
//
// ADDRESS: a database of a local server where a database may be made and dropped (the maintenance
// address `scripts/pgcluster.sh start DIR` prints, for one), as a superuser.
#include "benchtable.h"
#include "domain/rentals.h"
#include "domain/stationboard.h"
#include "store/changenotifier.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"
#include "store/serveraddress.h"
#include "store/serverlink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const QDateTime Now(QDate(2026, 12, 12), QTime(18, 0));
const QString Station = QStringLiteral("05");
const QString Watched = QStringLiteral("07");
constexpr int Rounds = 10;
constexpr int PaymentsEachRound = 50;
constexpr int OutageRuns = 3;

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "bench_outage: %s\n", qPrintable(what));
    std::exit(1);
}

double median(const QList<double>& samples)
{
    return BenchTable::median(samples);
}

// A connection of the bench's own beside the counter's: the other counter, and the server's keeper.
class Side
{
public:
    Side(const QString& name, const QString& options) : m_name(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setConnectOptions(options);
        if (!db.open())
            fail(db.lastError().text());
    }
    ~Side()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    void exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        // The server prepares no DDL: statements without values run as they are.
        bool done = false;
        if (values.isEmpty()) {
            done = query.exec(sql);
        } else {
            query.prepare(sql);
            for (const QVariant& value : values)
                query.addBindValue(value);
            done = query.exec();
        }
        if (!done)
            fail(query.lastError().text());
    }

private:
    QString m_name;
};

void occupy(const QString& comId)
{
    ExecuteSql(
        QStringLiteral("Update Computer Set CustID = '', CustName = 'bench', ComChkIn = ?, ComRecSts = '1',"
                       " ComTimeLock = 60 Where ComID = ?"),
        {toDbMoment(Now.addSecs(-95 * 60)), comId});
}

// One payment, from the station valued to the statement written.
double payOnce()
{
    occupy(Station);
    QElapsedTimer timer;
    timer.start();
    const std::optional<RentalBill> bill = PrepareCheckOut(CounterConnection(), Station, Now);
    if (!bill || !RecordPayment(CounterConnection(), *bill, Money::fromBaht(1)))
        fail(QStringLiteral("payment refused"));
    return elapsedMs(timer);
}

// Waits in the event loop for `signal` of the link, at most `limitMs`.
template <typename Signal> bool waitFor(Signal signal, int limitMs)
{
    QEventLoop loop;
    QObject::connect(ServerLink::instance(), signal, &loop, &QEventLoop::quit);
    QTimer::singleShot(limitMs, &loop, [&loop] { loop.exit(1); });
    return loop.exec() == 0;
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool watchedShown()
{
    const StationBoardData board = ReadStationBoard(CounterConnection(), 20, Now);
    return std::any_of(board.occupied.cbegin(), board.occupied.cend(),
                       [](const OccupiedStation& station) { return station.comId == Watched; });
}

// The server refuses the counter for `outageMs` (its session ended, the database closed to new
// ones, as across a restart); another counter checks in meanwhile. From the moment the database
// takes connections again to the counter's board showing that check-in.
double boardCurrentAfter(int outageMs, const QString& database, Side& keeper, Side& other)
{
    other.exec(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID = ?"), {Watched});
    keeper.exec(QStringLiteral("ALTER DATABASE ") + database + QStringLiteral(" ALLOW_CONNECTIONS false"));
    const int pid = SelectValue(QStringLiteral("Select pg_backend_pid()")).toInt();
    keeper.exec(QStringLiteral("Select pg_terminate_backend(?)"), {pid});
    if (!waitFor(&ServerLink::lost, 5000))
        fail(QStringLiteral("the counter did not notice its session ended"));
    other.exec(
        QStringLiteral("Update Computer Set CustID = '', CustName = 'other', ComChkIn = ?, ComRecSts = '1'"
                       " Where ComID = ?"),
        {toDbMoment(Now), Watched});
    pause(outageMs);
    keeper.exec(QStringLiteral("ALTER DATABASE ") + database + QStringLiteral(" ALLOW_CONNECTIONS true"));
    QElapsedTimer timer;
    timer.start();
    if (!waitFor(&ServerLink::restored, 30000))
        fail(QStringLiteral("the counter did not come back within 30 s"));
    if (!watchedShown())
        fail(QStringLiteral("the board does not show the other counter's check-in"));
    return elapsedMs(timer);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString maintenance = qEnvironmentVariable("BRIMVALE_BENCH_POSTGRES");
    if (maintenance.isEmpty() || !ServerAddress::connectOptions(maintenance)) {
        std::fprintf(stderr,
                     "bench_outage: set BRIMVALE_BENCH_POSTGRES to the address of a database on a local"
                     " server where a database may be made (scripts/pgcluster.sh start DIR prints one)\n");
        return 2;
    }
    const QString database = QStringLiteral("brimvale_outage_%1").arg(QCoreApplication::applicationPid());
    try {
        auto keeper =
            std::make_unique<Side>(QStringLiteral("keeper"), *ServerAddress::connectOptions(maintenance));
        keeper->exec(QStringLiteral("CREATE DATABASE ") + database);
        // Of two settings of one keyword libpq takes the last.
        const QString address =
            *ServerAddress::connectOptions(maintenance) + QStringLiteral(" dbname=") + database;
        CreateServerDatabase(address);
        const QString unbounded = address + QStringLiteral(" options='-c statement_timeout=0'");

        // Rounds alternate, so that the machine's noise falls on both alike.
        QList<double> bounded, bare;
        for (int round = 0; round < Rounds; ++round) {
            for (const bool withBounds : {true, false}) {
                OpenDatabase(withBounds ? address : unbounded, QString());
                for (int i = 0; i < PaymentsEachRound; ++i)
                    (withBounds ? bounded : bare) << payOnce();
                CloseDatabase();
            }
        }

        OpenDatabase(address, QString());
        // Listening, as the counter's main window does: the ended session shows on its socket.
        ChangeNotifier notifier;
        Side other(QStringLiteral("other"), address);
        QList<std::pair<int, QList<double>>> outages;
        for (const int outageMs : {1000, 3000, 10000, 20000}) {
            QList<double> samples;
            for (int run = 0; run < OutageRuns; ++run)
                samples << boardCurrentAfter(outageMs, database, *keeper, other);
            outages.append({outageMs, samples});
        }
        CloseDatabase();
        keeper->exec(QStringLiteral("DROP DATABASE ") + database + QStringLiteral(" WITH (FORCE)"));

        std::printf("Payment (valuation to statement written), median of %d, ms\n\n",
                    Rounds * PaymentsEachRound);
        std::printf("| connection | median | difference |\n|---|---:|---:|\n");
        std::printf("| with the link's bounds (defaults) | %.3f | %+.3f |\n", median(bounded),
                    median(bounded) - median(bare));
        std::printf("| without (no statement timeout, no watch) | %.3f | |\n", median(bare));
        std::printf("\nServer taking connections again to the board current, %d runs each, ms\n\n",
                    OutageRuns);
        std::printf("| outage | median | each run |\n|---:|---:|---|\n");
        for (const auto& [outageMs, samples] : outages) {
            QStringList runs;
            for (double sample : samples)
                runs << QString::number(sample, 'f', 0);
            std::printf("| %d s | %.0f | %s |\n", outageMs / 1000, median(samples),
                        qPrintable(runs.join(QStringLiteral(", "))));
        }
    } catch (const DatabaseError& error) {
        fail(error.message());
    }
    return 0;
}
