// The rental commands on a PostgreSQL server beside the same commands on a SQLite file, each a
// complete command with its durable commit: check-in, payment (valuation to statement written),
// cancellation and move on an empty shop. Beside them the bare transaction writing the same rows
// (libpq, one statement a round trip, as pgbench sends them). The server is reached directly, then
// through a relay on the loopback that counts the round trips and then holds every chunk back 1 ms
// each way. Then the time from a payment on one counter to another counter hearing of it, and the
// board read that follows.
//
//   BRIMVALE_BENCH_POSTGRES=ADDRESS bench_server
//
// ADDRESS: a database of a local server reached over its Unix socket, where a database may be made
// and dropped (the maintenance address `scripts/pgcluster.sh start DIR` prints, for one).
#include "countingrelay.h"

#include "base/formatting.h"
#include "domain/rentals.h"
#include "domain/stationboard.h"
#include "store/changenotifier.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"
#include "store/schema.h"
#include "store/serveraddress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <libpq-fe.h>

namespace {

// A fixed clock: rentals are checked in 95 minutes before 18:00, at 16:25, and checked out at Now.
const QDateTime Now(QDate(2026, 12, 12), QTime(18, 0));
constexpr int Runs = 200;
// The stations every command uses on the empty shop; the move goes from Station to OtherStation.
const QString Station = QStringLiteral("05");
const QString OtherStation = QStringLiteral("06");

// Prints and exits with status 1, so a refused command or a failed setup ends the whole run.
[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "bench_server: %s\n", qPrintable(what));
    std::exit(1);
}

// Sorts a copy. For an even count it takes the upper middle: 200 samples give index 100, the 101st
// smallest. An empty list gives 0.
double median(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.isEmpty() ? 0 : samples[samples.size() / 2];
}

double elapsedMs(const QElapsedTimer& timer)
{
    // nsecsElapsed is in nanoseconds, so 1500000 ns is 1.5 ms.
    return double(timer.nsecsElapsed()) / 1e6;
}

void occupy(const QString& comId)
{
    // Untimed setup: a walk-in rental (empty CustID) checked in 95 minutes before Now with 60
    // minutes booked, the state that payment, cancellation and move start from.
    ExecuteSql(QStringLiteral("Update Computer Set CustID = '', CustName = 'bench', ComChkIn = ?, ComRecSts = '1',"
                              " ComTimeLock = 60 Where ComID = ?"),
               {toDbMoment(Now.addSecs(-95 * 60)), comId});
}

void freeStation(const QString& comId)
{
    ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID = ?"), {comId});
}

// A command's median time and its median round trips to the server (the first run also prepares
// the statements; none counted without the relay).
struct Measured {
    // The median time in milliseconds.
    double ms = 0;
    // Stays -1 when no relay counted.
    long roundTrips = -1;
};

struct Medians
{
    Measured checkIn;
    Measured payment;
    Measured cancellation;
    Measured move;
};

// Times `command` and counts its round trips through `relay` (if any).
class Sampler
{
public:
    // The relay is borrowed, not owned; a null relay turns counting off.
    explicit Sampler(const CountingRelay* relay) : m_relay(relay) {}

    void run(const std::function<void()>& command)
    {
        // Round trips are taken as a difference of the relay's running count, so only those made
        // during command are kept.
        const long before = m_relay ? m_relay->roundTrips() : 0;
        QElapsedTimer timer;
        timer.start();
        command();
        m_samples << elapsedMs(timer);
        if (m_relay)
            m_roundTrips << double(m_relay->roundTrips() - before);
    }
    // Round-trip counts are stored as doubles so they can share median, then cast back to long.
    Measured result() const { return {median(m_samples), m_relay ? long(median(m_roundTrips)) : -1}; }

private:
    const CountingRelay* m_relay;
    QList<double> m_samples;
    QList<double> m_roundTrips;
};

void ensureSettings()
{
    // Inserts shop settings only when CafeSetup is empty, so valuation has rates on a fresh
    // database and a second call on the same database adds no second row.
    if (SelectValue(QStringLiteral("Select Count(*) From CafeSetup")).toInt() == 0)
        ExecuteSql(
            QStringLiteral("Insert Into CafeSetup (CafeName, CafeAddress, CafeRentRate, CafeMinRentAmt,"
                           " CafeComNum, CafeIsUse, CafeRecSts) Values ('bench', '', 20, 10, 20, '0', '1')"));
}

// Each command `Runs` times on the open shared database, set up (untimed) to succeed every time.
Medians measureCommands(const CountingRelay* relay = nullptr)
{
    ensureSettings();
    Sampler checkIn(relay), payment(relay), cancellation(relay), move(relay);
    // Each run sets up and times the four commands in turn: free then check in, occupy then pay,
    // occupy then cancel, occupy and free the target then move, and free the target again, so
    // every run starts from the same state.
    for (int run = 0; run < Runs; ++run) {
        freeStation(Station);
        checkIn.run([] {
            // A walk-in check-in: no member ID and 0 minutes booked.
            if (WriteCheckIn(CounterConnection(), Station, QString(), QStringLiteral("walk-in"), 0, Now) !=
                RentalResult::Done)
                fail(QStringLiteral("check-in refused"));
        });

        occupy(Station);
        payment.run([] {
            const std::optional<RentalBill> bill = PrepareCheckOut(CounterConnection(), Station, Now);
            // Valuation and payment are timed together as one payment command.
            if (!bill || !RecordPayment(CounterConnection(), *bill, Money::fromBaht(1)))
                fail(QStringLiteral("payment refused"));
        });

        occupy(Station);
        cancellation.run([] {
            if (!CancelRental(CounterConnection(), Station, Now))
                fail(QStringLiteral("cancellation refused"));
        });

        occupy(Station);
        freeStation(OtherStation);
        move.run([] {
            if (MoveRentalRows(CounterConnection(), Station, OtherStation) != RentalResult::Done)
                fail(QStringLiteral("move refused"));
        });
        // The move left the rental on OtherStation; freeing it keeps the next run's target free.
        freeStation(OtherStation);
    }
    return {checkIn.result(), payment.result(), cancellation.result(), move.result()};
}

// The same rows written by bare transactions on a libpq connection of their own, each statement
// sent with its values in one round trip.
class BareWriter
{
public:
    // Owns a libpq connection opened from key=value options; a failed connect exits, and copying
    // is deleted because the destructor finishes the connection.
    explicit BareWriter(const QString& options) : m_connection(PQconnectdb(options.toUtf8().constData()))
    {
        if (PQstatus(m_connection) != CONNECTION_OK)
            fail(QString::fromUtf8(PQerrorMessage(m_connection)));
    }
    ~BareWriter() { PQfinish(m_connection); }
    BareWriter(const BareWriter&) = delete;
    BareWriter& operator=(const BareWriter&) = delete;

    void run(const char* sql, const QStringList& values = {})
    {
        // The UTF-8 copies are held in texts so the pointers handed to PQexecParams stay valid for
        // the call; parameter types are left to the server and results come back as text.
        QList<QByteArray> texts;
        std::vector<const char*> pointers;
        for (const QString& value : values)
            texts << value.toUtf8();
        for (const QByteArray& text : std::as_const(texts))
            pointers.push_back(text.constData());
        // One PQexecParams call sends the statement with its values and waits for the result, so
        // each call to run is one exchange with the server.
        PGresult* result = PQexecParams(m_connection, sql, int(pointers.size()), nullptr, pointers.data(),
                                        nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        // The result is freed before the check; the error text is read from the connection, which
        // still holds it.
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            fail(QString::fromUtf8(PQerrorMessage(m_connection)));
    }

private:
    PGconn* m_connection;
};

// The floor of measureCommands: the same setup order and the same rows written by hand, each
// command a BEGIN … COMMIT on BareWriter's connection. Check-in sends four statements, payment and
// cancellation six, and move five, each awaited before the next.
Medians measureFloor(const QString& options, const CountingRelay* relay = nullptr)
{
    BareWriter bare(options);
    // Check-in 95 minutes before Now, check-out at Now, and the statement day from DateToCode.
    const QString in = toDbMoment(Now.addSecs(-95 * 60));
    const QString out = toDbMoment(Now);
    const QString day = DateToCode(Now.date());
    const auto occupied = [&] {
        bare.run("Update Computer Set CustID = '', CustName = 'bench', ComChkIn = $1, ComRecSts = '1',"
                 " ComTimeLock = 60 Where ComID = $2",
                 {in, Station});
    };
    // Every command also writes its row of the record.
    const auto recorded = [&](const char* action, const QString& stmId) {
        bare.run(
            "Insert Into AuditLog (LogTime, LogOperator, LogAction, LogComID, LogStmID, LogBefore, LogAfter)"
            " Values ($1, '', $2, $3, $4, '', 'bench')",
            {out, QString::fromLatin1(action), Station, stmId});
    };
    Sampler checkIn(relay), payment(relay), cancellation(relay), move(relay);
    for (int run = 0; run < Runs; ++run) {
        // A statement number per run in its own range: run 5 gives 99990000005, eleven characters;
        // payment and cancellation reuse it in their separate tables.
        const QString number = QStringLiteral("9999%1").arg(run, 7, 10, QLatin1Char('0'));
        // Untimed: frees Station for the check-in.
        bare.run("Update Computer Set ComRecSts = '0' Where ComID = $1", {Station});
        checkIn.run([&] {
            bare.run("BEGIN");
            bare.run("Update Computer Set CustID = $1, CustName = $2, ComChkIn = $3, ComRecSts = '1',"
                     " ComTimeLock = $4 Where ComID = $5",
                     {QString(), QStringLiteral("walk-in"), out, QStringLiteral("0"), Station});
            recorded("checkin", QString());
            bare.run("COMMIT");
        });
        // Untimed reoccupation before each following command, as occupy does for measureCommands.
        occupied();
        payment.run([&] {
            bare.run("BEGIN");
            // 95 minutes used, 32 charged, 1 off and 31 net.
            bare.run("Insert Into Statement (StmID, StmDate, StmCustID, StmCustName, StmComID, StmTimeIn,"
                     " StmTimeOut, StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt)"
                     " Values ($1, $2, '', 'bench', $3, $4, $5, 95, 32, 1, 31)",
                     {number, day, Station, in, out});
            bare.run("Insert Into StatementPayment (StmID, PayMethod, PayOperator) Values ($1, 'C', '')",
                     {number});
            recorded("payment", number);
            // Notes the check-out and frees the station in the same update.
            bare.run("Update Computer Set ComChkOut = $1, ComPayAmt = 32, ComRecSts = '0' Where ComID = $2",
                     {out, Station});
            bare.run("COMMIT");
        });
        occupied();
        cancellation.run([&] {
            bare.run("BEGIN");
            bare.run("Update Computer Set ComChkOut = $1, ComPayAmt = 32 Where ComID = $2", {out, Station});
            bare.run(
                "Insert Into StatementDelete (StmID, StmDate, StmCustID, StmCustName, StmComID, StmTimeIn,"
                " StmTimeOut, StmTimeUse, StmAmt, StmResn) Values ($1, $2, '', 'bench', $3, $4, $5, 95, 32, "
                "'***')",
                {number, day, Station, in, out});
            bare.run("Update Computer Set ComRecSts = '0' Where ComID = $1", {Station});
            recorded("cancel", number);
            bare.run("COMMIT");
        });
        occupied();
        bare.run("Update Computer Set ComRecSts = '0' Where ComID = $1", {OtherStation});
        move.run([&] {
            bare.run("BEGIN");
            // The floor reads nothing before writing: it frees Station and writes the rental onto
            // OtherStation.
            bare.run("Update Computer Set ComRecSts = '0' Where ComID = $1", {Station});
            bare.run("Update Computer Set CustID = '', CustName = 'bench', ComChkIn = $1, ComTimeLock = 60,"
                     " ComRecSts = '1' Where ComID = $2",
                     {in, OtherStation});
            recorded("move", QString());
            bare.run("COMMIT");
        });
        // Frees the target again so the next run starts as this one did.
        bare.run("Update Computer Set ComRecSts = '0' Where ComID = $1", {OtherStation});
    }
    // Removes the numbered rows this floor inserted into the two statement tables, matched by
    // their 9999 prefix.
    bare.run("Delete From Statement Where StmID Like '9999%'");
    bare.run("Delete From StatementDelete Where StmID Like '9999%'");
    return {checkIn.result(), payment.result(), cancellation.result(), move.result()};
}

// From the start of a payment on this counter to a second counter (its own connection) hearing of
// it, and the board read that second counter then does.
struct Propagation
{
    // Milliseconds from the start of the payment to the notifier's changed signal.
    double heard = 0;
    // Milliseconds of the board read started after hearing.
    double boardRead = 0;
};

Propagation propagationTo(const QSqlDatabase& second)
{
    // The notifier is built on the second counter's own connection; if it is not listening nothing
    // could be heard, so the run stops.
    ChangeNotifier notifier(second);
    if (!notifier.isListening())
        fail(QStringLiteral("the second counter does not listen"));
    QList<double> heard, boardRead;
    for (int run = 0; run < Runs; ++run) {
        occupy(Station);
        // A fresh loop per run: changed quits it with 0, and the 2 s single shot exits it with 1.
        // The timer uses the loop as context, so a pending timeout is dropped when the loop is
        // destroyed and cannot end a later run's loop.
        QEventLoop loop;
        QObject::connect(&notifier, &ChangeNotifier::changed, &loop, &QEventLoop::quit);
        QTimer::singleShot(2000, &loop, [&loop] { loop.exit(1); });
        QElapsedTimer timer;
        // Started before the payment, so heard includes the payment itself as well as the
        // delivery.
        timer.start();
        const std::optional<RentalBill> bill = PrepareCheckOut(CounterConnection(), Station, Now);
        if (!bill || !RecordPayment(CounterConnection(), *bill, Money()))
            fail(QStringLiteral("payment refused"));
        if (loop.exec() != 0)
            fail(QStringLiteral("the second counter heard nothing within 2 s"));
        heard << elapsedMs(timer);
        // Restarted so the board read is timed alone.
        timer.start();
        // The board must report 20 stations; any other count ends the run.
        if (ReadStationBoard(CounterConnection(), 20, Now).stationCount != 20)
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
        // The named connection lives in this block, so no QSqlDatabase handle to it remains when
        // removeDatabase is called below, as Qt requires.
        QSqlDatabase second = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // An address that connectOptions rejects gives empty options.
        second.setConnectOptions(ServerAddress::connectOptions(address).value_or(QString()));
        if (!second.open())
            fail(second.lastError().text());
        result = propagationTo(second);
        second.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// The machine's load averages (1, 5 and 15 minutes): the runs share it with other work.
QString loadAverage()
{
    // Only the first three space-separated fields are kept; an unreadable file, as off Linux,
    // gives unknown.
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
}

bool onMaintenance(const QString& maintenance, const QString& sql)
{
    // Runs one statement, such as CREATE or DROP DATABASE, on a short-lived connection to the
    // maintenance database; the result is false if either the connection or the statement fails.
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
    // Both an empty variable and an address that connectOptions cannot read stop the run with exit
    // status 2 before anything is created.
    if (maintenance.isEmpty() || !ServerAddress::connectOptions(maintenance)) {
        std::fprintf(stderr, "bench_server: set BRIMVALE_BENCH_POSTGRES to the address of a database on a local"
                             " server where a database may be made (scripts/pgcluster.sh start DIR prints one)\n");
        return 2;
    }
    const QString loadBefore = loadAverage();
    try {
        // The SQLite side runs first, on a delivered schema in a temporary directory that is
        // removed when dir goes out of scope.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Brimvale.db"));
        Schema::createDeliveredDatabase(file);
        OpenDatabase(file, QString());
        const Medians onFile = measureCommands();
        CloseDatabase();

        // A database named after this process, brimvale_bench_4321 for process 4321, so runs side
        // by side do not collide.
        const QString database = QStringLiteral("brimvale_bench_%1").arg(QCoreApplication::applicationPid());
        if (!onMaintenance(maintenance, QStringLiteral("CREATE DATABASE ") + database))
            fail(QStringLiteral("CREATE DATABASE failed"));
        // Of two settings of one keyword libpq takes the last.
        const QString address = *ServerAddress::connectOptions(maintenance) + QStringLiteral(" dbname=") + database;
        CreateServerDatabase(address);
        // The server's fsync setting is read once for the printout, since with fsync off commits
        // skip the flush to disk.
        const QString fsync = [&] {
            OpenDatabase(address, QString());
            const QString value = SelectValue(QStringLiteral("Select current_setting('fsync')")).toString();
            CloseDatabase();
            return value;
        }();

        // A probe connection asks the server where its Unix socket is, for the relay to forward
        // to.
        QSqlDatabase probe =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-probe"));
        probe.setConnectOptions(address);
        QString socketDir, port;
        if (probe.open()) {
            QSqlQuery where(probe);
            if (where.exec(QStringLiteral(
                    "Select current_setting('unix_socket_directories'), current_setting('port')")) &&
                where.next()) {
                // unix_socket_directories may list several comma-separated directories; the first,
                // trimmed, is used, so "/tmp, /run/x" gives /tmp.
                socketDir = where.value(0).toString().section(QLatin1Char(','), 0, 0).trimmed();
                port = where.value(1).toString();
            }
            probe.close();
        }
        // The probe handle is released before removeDatabase, which would otherwise find the
        // connection still in use.
        probe = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bench-probe"));
        QTemporaryDir relayDir;
        // The relay listens in its own temporary directory under the server's port number and
        // forwards to the server's socket file, named directory/.s.PGSQL.port as PostgreSQL names
        // it.
        CountingRelay relay(relayDir.path().toStdString(), port.toInt(),
                            QString(socketDir + QStringLiteral("/.s.PGSQL.") + port).toStdString());
        // Without a socket directory or a listening relay the round-trip columns could not be
        // measured, so the run stops.
        if (socketDir.isEmpty() || !relay.listening())
            fail(QStringLiteral("no relay to the server's socket"));
        // The later host setting wins, so libpq goes to the relay's directory instead of the
        // server's.
        const QString relayed = address + QStringLiteral(" host=") + relayDir.path();

        // The order is fixed: direct commands and floor first, then through the relay at no delay
        // to count round trips, then at 1 ms delay for the slow columns; the delay is set back to
        // 0 afterwards.
        OpenDatabase(address, QString());
        const Medians onServer = measureCommands();
        CloseDatabase();
        const Medians floor = measureFloor(address);
        OpenDatabase(relayed, QString());
        const Medians counted = measureCommands(&relay);
        CloseDatabase();
        const Medians floorCounted = measureFloor(relayed, &relay);
        relay.setDelay(std::chrono::milliseconds(1));
        OpenDatabase(relayed, QString());
        const Medians slow = measureCommands(&relay);
        CloseDatabase();
        const Medians floorSlow = measureFloor(relayed, &relay);
        relay.setDelay(std::chrono::milliseconds(0));

        OpenDatabase(address, QString());
        // Propagation runs on the direct address: CounterConnection pays and the second connection
        // hears.
        const Propagation propagation = measurePropagation(address);
        CloseDatabase();
        // WITH (FORCE) ends any sessions still on the database so the drop can succeed; its result
        // is not checked.
        onMaintenance(maintenance, QStringLiteral("DROP DATABASE ") + database + QStringLiteral(" WITH (FORCE)"));

        // The load average is read again after the runs to show whether the machine's load changed
        // during them.
        std::printf("Medians of %d runs, ms (each command with its durable commit; the server's fsync: %s;"
                    " load average %s before, %s after)\n\n",
                    Runs, qPrintable(fsync), qPrintable(loadBefore), qPrintable(loadAverage()));
        std::printf("| command | SQLite file | PostgreSQL | bare floor | ratio | round trips (floor) |"
                    " through the 1 ms relay | floor through it | ratio |\n"
                    "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
        // The ratio columns divide the server's time by the floor's: 3.00 ms against 1.50 ms
        // prints 2.00.
        const auto line = [](const char* name, double file, double server, double bare, long trips,
                             long bareTrips, double slow, double slowBare) {
            std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %ld (%ld) | %.2f | %.2f | %.2f |\n", name, file,
                        server, bare, server / bare, trips, bareTrips, slow, slowBare, slow / slowBare);
        };
        line("check-in", onFile.checkIn.ms, onServer.checkIn.ms, floor.checkIn.ms, counted.checkIn.roundTrips,
             floorCounted.checkIn.roundTrips, slow.checkIn.ms, floorSlow.checkIn.ms);
        line("payment", onFile.payment.ms, onServer.payment.ms, floor.payment.ms, counted.payment.roundTrips,
             floorCounted.payment.roundTrips, slow.payment.ms, floorSlow.payment.ms);
        line("cancellation", onFile.cancellation.ms, onServer.cancellation.ms, floor.cancellation.ms,
             counted.cancellation.roundTrips, floorCounted.cancellation.roundTrips, slow.cancellation.ms,
             floorSlow.cancellation.ms);
        line("move", onFile.move.ms, onServer.move.ms, floor.move.ms, counted.move.roundTrips,
             floorCounted.move.roundTrips, slow.move.ms, floorSlow.move.ms);
        // MISSED is printed when the slow payment exceeds 12 ms or the payment's round trips
        // counted at no delay exceed 4; the move is judged on its round trips alone.
        std::printf(
            "\nGoals: PostgreSQL <= 2x the bare floor; a payment <= 4 round trips and <= 12 ms through the"
            " 1 ms relay (payment there: %.2f ms%s); a move <= 4 round trips (%ld%s).\n",
            slow.payment.ms, slow.payment.ms <= 12 && counted.payment.roundTrips <= 4 ? "" : ", MISSED",
            counted.move.roundTrips, counted.move.roundTrips <= 4 ? "" : ", MISSED");
        std::printf("\n| another counter | ms |\n|---|---:|\n");
        std::printf("| payment started to the other counter hearing of it | %.2f |\n", propagation.heard);
        std::printf("| its board read after hearing | %.2f |\n", propagation.boardRead);
    } catch (const DatabaseError& error) {
        // A DatabaseError from any step ends the run through fail, with its message.
        fail(error.message());
    }
    return 0;
}
