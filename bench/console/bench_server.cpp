// The rental commands on a PostgreSQL server beside the same commands on a SQLite file, each a
// complete command with its durable commit: check-in, payment, cancellation and move on an empty
// shop. Then the time from a payment on one counter to another counter hearing of it, and the
// board read that follows.
//
//   BRIMVALE_BENCH_POSTGRES=ADDRESS bench_server
//
// ADDRESS: a database of a local server where a database may be made and dropped (the maintenance
// address `scripts/pgcluster.sh start DIR` prints, for one).
#include "console/rentals.h"
#include "console/stationboard.h"
#include "data/changenotifier.h"
#include "data/database.h"
#include "data/dbvalues.h"
#include "data/schema.h"
#include "data/serveraddress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const QDateTime Now(QDate(2026, 12, 12), QTime(18, 0));
constexpr int Runs = 200;
const QString Station = QStringLiteral("05");
const QString OtherStation = QStringLiteral("06");
constexpr double GoalMs = 3;

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "bench_server: %s\n", qPrintable(what));
    std::exit(1);
}

double median(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.isEmpty() ? 0 : samples[samples.size() / 2];
}

double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void occupy(const QString& comId)
{
    ExecuteSql(QStringLiteral("Update Computer Set CustID = '', CustName = 'bench', ComChkIn = ?, ComRecSts = '1',"
                              " ComTimeLock = 60 Where ComID = ?"),
               {toDbMoment(Now.addSecs(-95 * 60)), comId});
}

void freeStation(const QString& comId)
{
    ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID = ?"), {comId});
}

struct Medians
{
    double checkIn = 0;
    double payment = 0;
    double cancellation = 0;
    double move = 0;
};

// Each command `Runs` times on the open shared database, set up (untimed) to succeed every time.
Medians measureCommands()
{
    ExecuteSql(QStringLiteral("Insert Into CafeSetup (CafeName, CafeAddress, CafeRentRate, CafeMinRentAmt, CafeComNum,"
                              " CafeIsUse, CafeRecSts) Values ('bench', '', 20, 10, 20, '0', '1')"));
    QList<double> checkIn, payment, cancellation, move;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        freeStation(Station);
        timer.start();
        if (WriteCheckIn(Station, QString(), QStringLiteral("walk-in"), 0, Now) != RentalResult::Done)
            fail(QStringLiteral("check-in refused"));
        checkIn << elapsedMs(timer);

        occupy(Station);
        timer.start();
        const std::optional<RentalBill> bill = PrepareCheckOut(Station, Now);
        if (!bill || !RecordPayment(*bill, Money::fromBaht(1)))
            fail(QStringLiteral("payment refused"));
        payment << elapsedMs(timer);

        occupy(Station);
        timer.start();
        if (!CancelRental(Station, Now))
            fail(QStringLiteral("cancellation refused"));
        cancellation << elapsedMs(timer);

        occupy(Station);
        freeStation(OtherStation);
        timer.start();
        if (MoveRentalRows(Station, OtherStation) != RentalResult::Done)
            fail(QStringLiteral("move refused"));
        move << elapsedMs(timer);
        freeStation(OtherStation);
    }
    return {median(checkIn), median(payment), median(cancellation), median(move)};
}

// From the start of a payment on this counter to a second counter (its own connection) hearing of
// it, and the board read that second counter then does.
struct Propagation
{
    double heard = 0;
    double boardRead = 0;
};

Propagation propagationTo(const QSqlDatabase& second)
{
    ChangeNotifier notifier(second);
    if (!notifier.isListening())
        fail(QStringLiteral("the second counter does not listen"));
    QList<double> heard, boardRead;
    for (int run = 0; run < Runs; ++run) {
        occupy(Station);
        QEventLoop loop;
        QObject::connect(&notifier, &ChangeNotifier::changed, &loop, &QEventLoop::quit);
        QTimer::singleShot(2000, &loop, [&loop] { loop.exit(1); });
        QElapsedTimer timer;
        timer.start();
        const std::optional<RentalBill> bill = PrepareCheckOut(Station, Now);
        if (!bill || !RecordPayment(*bill, Money()))
            fail(QStringLiteral("payment refused"));
        if (loop.exec() != 0)
            fail(QStringLiteral("the second counter heard nothing within 2 s"));
        heard << elapsedMs(timer);
        timer.start();
        if (ReadStationBoard(20, Now).stationCount != 20)
            fail(QStringLiteral("board read"));
        boardRead << elapsedMs(timer);
    }
    return {median(heard), median(boardRead)};
}

Propagation measurePropagation(const QString& address)
{
    const QString name = QStringLiteral("bench-second-counter");
    Propagation result;
    {
        QSqlDatabase second = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        second.setConnectOptions(ServerAddress::connectOptions(address).value_or(QString()));
        if (!second.open())
            fail(second.lastError().text());
        result = propagationTo(second);
        second.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

bool onMaintenance(const QString& maintenance, const QString& sql)
{
    const QString name = QStringLiteral("bench-maintenance");
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setConnectOptions(ServerAddress::connectOptions(maintenance).value_or(QString()));
        done = db.open() && QSqlQuery(db).exec(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString maintenance = qEnvironmentVariable("BRIMVALE_BENCH_POSTGRES");
    if (maintenance.isEmpty() || !ServerAddress::connectOptions(maintenance)) {
        std::fprintf(stderr, "bench_server: set BRIMVALE_BENCH_POSTGRES to the address of a database on a local"
                             " server where a database may be made (scripts/pgcluster.sh start DIR prints one)\n");
        return 2;
    }
    try {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Brimvale.db"));
        Schema::createDeliveredDatabase(file);
        OpenDatabase(file, QString());
        const Medians onFile = measureCommands();
        CloseDatabase();

        const QString database = QStringLiteral("brimvale_bench_%1").arg(QCoreApplication::applicationPid());
        if (!onMaintenance(maintenance, QStringLiteral("CREATE DATABASE ") + database))
            fail(QStringLiteral("CREATE DATABASE failed"));
        // Of two settings of one keyword libpq takes the last.
        const QString address = *ServerAddress::connectOptions(maintenance) + QStringLiteral(" dbname=") + database;
        CreateServerDatabase(address);
        OpenDatabase(address, QString());
        const Medians onServer = measureCommands();
        const Propagation propagation = measurePropagation(address);
        CloseDatabase();
        onMaintenance(maintenance, QStringLiteral("DROP DATABASE ") + database + QStringLiteral(" WITH (FORCE)"));

        std::printf("Medians of %d runs, ms (each command with its durable commit)\n\n", Runs);
        std::printf("| command | SQLite file | PostgreSQL | goal on PostgreSQL |\n|---|---:|---:|---|\n");
        const auto line = [](const char* name, double file, double server) {
            std::printf("| %s | %.2f | %.2f | <= %.0f%s |\n", name, file, server, GoalMs, server <= GoalMs ? "" : " MISSED");
        };
        line("check-in", onFile.checkIn, onServer.checkIn);
        line("payment", onFile.payment, onServer.payment);
        line("cancellation", onFile.cancellation, onServer.cancellation);
        line("move", onFile.move, onServer.move);
        std::printf("\n| another counter | ms |\n|---|---:|\n");
        std::printf("| payment started to the other counter hearing of it | %.2f |\n", propagation.heard);
        std::printf("| its board read after hearing | %.2f |\n", propagation.boardRead);
    } catch (const DatabaseError& error) {
        fail(error.message());
    }
    return 0;
}
