// The database work of each rental command on a busy year, with durable commits (WAL, synchronous
// FULL): check-in, payment with its statement number, cancellation, move, and the minute check over
// 54 occupied stations. The floor is the same statements, in the same transactions, through the
// bare sqlite3 API on another copy of the same year.
#include "benchtable.h"
#include "busyyear.h"
#include "domain/rentals.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A fixed day and hour, so every run values the same rentals against the same clock; Today also
// picks the busy-year copies that openOurs and Bare open.
const QDate Today(2026, 12, 12);
const QDateTime Now(Today, QTime(18, 0));
// Iterations per benchmark; each timed run appends one sample to its table row.
constexpr int Runs = 200;

// Stations the busy year leaves free (it occupies the even ones up to 40).
const QString Station = QStringLiteral("45");
// The move's target, freed before each forward move by Move and MoveFloor.
const QString OtherStation = QStringLiteral("46");
// Written as the CustID of every rental occupied here; valueBare looks it up for the member's
// rates.
const QString MemberId = QStringLiteral("00150");

QString checkInText()
{
    // The check-in moment 95 minutes 20 seconds before Now: 18:00:00 less 5720 s is 16:24:40 on
    // Today, so a 60-minute booking has run out and a 120-minute one has not.
    return toDbMoment(Now.addSecs(-95 * 60 - 20));
}

// --- Ours -------------------------------------------------------------------------------------

void openOurs()
{
    // Opens the busy-year copy for Today through openBenchDatabase; measure calls it once per
    // benchmark, before the first run.
    openBenchDatabase(Today);
}

void occupyOurs(const QString& comId, int timeLock = 0)
{
    // Untimed setup that puts a rental by MemberId on the station, checked in at checkInText with
    // timeLock minutes booked (0 by default), so the timed command finds a running rental.
    ExecuteSql(QStringLiteral("Update Computer Set CustID = ?, CustName = 'bench', ComChkIn = ?, ComRecSts = '1',"
                              " ComTimeLock = ? Where ComID = ?"),
               {MemberId, checkInText(), timeLock, comId});
}

// Times only work: prepare runs before the timer starts, and the manual iteration time handed to
// Google Benchmark is the measured span alone. Every sample also goes to the table row of the same
// name, whose floor samples measureFloor fills, and only this side sets the row's goals (1 ms,
// ratio 2).
template <typename Prepare, typename Work>
void measure(benchmark::State& state, const QString& name, Prepare prepare, Work work)
{
    openOurs();
    BenchTable::Row& row = BenchTable::instance().row(name);
    row.goalMs = 1;
    row.goalRatio = 2;
    for (auto _ : state) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        const double ms = elapsedMs(timer);
        // SetIterationTime takes seconds, so 0.8 ms becomes 0.0008.
        state.SetIterationTime(ms / 1000);
        row.samples << ms;
    }
}

void CheckIn(benchmark::State& state)
{
    // Prepare frees the station each run: the previous check-in left it occupied, and a second
    // check-in on it would be refused and abort the program.
    measure(
        state, QStringLiteral("check-in"),
        [] { ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID = ?"), {Station}); },
        [] {
            // A refused check-in would measure nothing.
            if (WriteCheckIn(CounterConnection(), Station, MemberId, QStringLiteral("bench"), 60, Now) !=
                RentalResult::Done)
                std::abort();
        });
}

void Payment(benchmark::State& state)
{
    // Each run needs a fresh running rental, because the previous payment freed the station, so
    // occupyOurs fills it again untimed.
    measure(
        state, QStringLiteral("payment (valuation + statement + free)"), [] { occupyOurs(Station); },
        [] {
            // Valuation and recording are timed together as one payment command; DoNotOptimize
            // keeps the recorded result from being discarded.
            const std::optional<RentalBill> bill = PrepareCheckOut(CounterConnection(), Station, Now);
            benchmark::DoNotOptimize(RecordPayment(CounterConnection(), *bill, Money::fromBaht(2)));
        });
}

void Cancellation(benchmark::State& state)
{
    // Same shape as Payment: the station is reoccupied before each run because the cancellation
    // frees it.
    measure(
        state, QStringLiteral("cancellation"), [] { occupyOurs(Station); },
        [] { benchmark::DoNotOptimize(CancelRental(CounterConnection(), Station, Now)); });
}

void Move(benchmark::State& state)
{
    // Back and forth between two stations: every run moves a running rental onto a free station.
    static bool forth = true;
    // The static flag is shared by both lambdas and kept across both bench files; with 200 runs,
    // an even count, it ends true, so each file starts with a forward move.
    measure(
        state, QStringLiteral("move"),
        [] {
            // Only forward runs are set up; a backward run takes the rental the forward run put on
            // OtherStation back to Station, and the next forward run then reoccupies Station with
            // a 60-minute booking and frees OtherStation.
            if (forth) {
                occupyOurs(Station, 60);
                ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID = ?"), {OtherStation});
            }
        },
        [] {
            benchmark::DoNotOptimize(forth ? MoveRentalRows(CounterConnection(), Station, OtherStation)
                                           : MoveRentalRows(CounterConnection(), OtherStation, Station));
            // Flipped after the timed call so the next prepare knows which way the next move goes.
            forth = !forth;
        });
}

void MinuteCheck(benchmark::State& state)
{
    // Every station occupied with booked time, half of them used up.
    measure(
        state, QStringLiteral("minute check, 54 occupied stations"),
        [] {
            // The fill runs once per bench file: filledFor holds the index of the file last
            // filled, starting at -1 so the first run in each process always fills.
            static int filledFor = -1;
            if (filledFor != int(currentBenchFile())) {
                // No Where clause, so every Computer row is occupied from checkInText; ComID % 2
                // gives even IDs 60 booked minutes and odd IDs 120.
                ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '1', CustName = 'bench', ComChkIn = ?,"
                                          " ComTimeLock = Case When ComID % 2 = 0 Then 60 Else 120 End"),
                           {checkInText()});
                filledFor = int(currentBenchFile());
            }
        },
        [] { benchmark::DoNotOptimize(StationsDue(CounterConnection(), Now).size()); });
}

// --- Floor: bare sqlite3 ----------------------------------------------------------------------

class Bare
{
public:
    Bare()
    {
        const QByteArray path = QFile::encodeName(busyYearDatabase(Today));
        // Read-write without SQLITE_OPEN_CREATE, so a missing copy fails here instead of becoming
        // an empty file; any failure ends the program.
        if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("open");
        // Set on this connection so each commit on it waits for the WAL to be synced to disk.
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
    }

    void exec(const char* sql)
    {
        char* error = nullptr;
        // sqlite3_exec runs every statement in sql; its error text goes to fail, which exits.
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK)
            fail(error);
    }

    // Runs a statement with text parameters, reading every column of every row.
    void run(const char* sql, std::initializer_list<QByteArray> values = {})
    {
        sqlite3_stmt* statement = prepared(sql);
        // SQLite parameters are numbered from 1. SQLITE_STATIC is enough because the QByteArrays
        // in values outlive the steps, and the bindings are cleared before the call returns.
        int index = 1;
        for (const QByteArray& value : values)
            sqlite3_bind_text(statement, index++, value.constData(), int(value.size()), SQLITE_STATIC);
        int rc;
        // Every column of every row is fetched, so the floor pays for reading results as well as
        // for running the statement.
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
        }
        if (rc != SQLITE_DONE)
            fail(sqlite3_errmsg(m_db));
        // Reset and cleared, the kept statement is ready for the next call with new values.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }

    // The largest number plus one, as eleven digits (the year is always the current one here).
    QByteArray nextNumber(const char* sql)
    {
        // Max over an empty table is NULL, which sqlite3_column_int64 reads as 0, so the first
        // number is 00000000001; otherwise a largest of 41 gives 00000000042. Callers read it
        // inside BEGIN IMMEDIATE, so no other writer takes the same number before the insert.
        sqlite3_stmt* statement = prepared(sql);
        if (sqlite3_step(statement) != SQLITE_ROW)
            fail(sqlite3_errmsg(m_db));
        const qint64 largest = sqlite3_column_int64(statement, 0);
        sqlite3_reset(statement);
        // rightJustified pads on the left to eleven characters and does not cut a longer number.
        return QByteArray::number(largest + 1).rightJustified(11, '0');
    }

private:
    // The cache is keyed on the address of sql, not its text, so each string literal passed in
    // gets its own statement; callers pass only literals, which live as long as the program.
    sqlite3_stmt* prepared(const char* sql)
    {
        // Statements are prepared once and kept, as a careful bare program would.
        for (const auto& [text, statement] : m_statements) {
            if (text == sql)
                return statement;
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            fail(sqlite3_errmsg(m_db));
        // Statements stay prepared for the life of the Bare, one per distinct SQL pointer.
        m_statements.emplace_back(sql, statement);
        return statement;
    }

    // Prints the SQLite message and exits with status 1, so nothing after a failed call runs.
    [[noreturn]] static void fail(const char* what)
    {
        std::fprintf(stderr, "sqlite: %s\n", what);
        std::exit(1);
    }

    sqlite3* m_db = nullptr;
    // Pairs of SQL pointer and prepared statement, searched linearly by prepared.
    std::vector<std::pair<const char*, sqlite3_stmt*>> m_statements;
};

Bare& bare()
{
    // One copy of each file, opened when the benchmarks reach it.
    static std::unique_ptr<Bare> db[BenchTable::Files];
    // One slot per bench file, indexed by currentBenchFile; a file's copy is opened on first use
    // and kept, so all floor benchmarks of one file share one connection.
    std::unique_ptr<Bare>& current = db[int(currentBenchFile())];
    if (!current)
        current = std::make_unique<Bare>();
    return *current;
}

// Latin-1 bytes made once, so the timed floor work does no conversion for these values.
const QByteArray BareStation = Station.toLatin1();
const QByteArray BareOther = OtherStation.toLatin1();
const QByteArray BareNow = toDbMoment(Now).toLatin1();
// The statement day as yyyyMMdd, 20261212 for Today.
const QByteArray BareToday = Now.date().toString(QStringLiteral("yyyyMMdd")).toLatin1();

void occupyBare(const QByteArray& comId)
{
    // Untimed floor setup like occupyOurs, but always with a 60-minute booking.
    bare().run("Update Computer Set CustID = ?, CustName = 'bench', ComChkIn = ?, ComRecSts = '1', ComTimeLock = 60"
               " Where ComID = ?",
               {MemberId.toLatin1(), checkInText().toLatin1(), comId});
}

// The floor twin of measure: the same untimed prepare and timed work, with samples going to
// floorSamples of the row of the same name, so each row pairs the two sides. It opens nothing
// itself; bare() opens the copy on first use.
template <typename Prepare, typename Work>
void measureFloor(benchmark::State& state, const QString& name, Prepare prepare, Work work)
{
    BenchTable::Row& row = BenchTable::instance().row(name);
    for (auto _ : state) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        row.floorSamples << ms;
    }
}

void CheckInFloor(benchmark::State& state)
{
    measureFloor(
        state, QStringLiteral("check-in"),
        [] { bare().run("Update Computer Set ComRecSts = '0' Where ComID = ?", {BareStation}); },
        [] {
            // Still free, and the member not playing elsewhere, checked where the check-in writes.
            bare().exec("BEGIN IMMEDIATE");
            // BEGIN IMMEDIATE took the write lock before these reads, so the checks and the update
            // see the same state.
            bare().run("Select ComRecSts From Computer Where ComID = ?", {BareStation});
            bare().run("Select MemID, MemName From Member Where MemID = ?", {MemberId.toLatin1()});
            bare().run("Select CustID From Computer Where CustID = ? And ComRecSts = '1'", {MemberId.toLatin1()});
            // The member's rental with 60 minutes booked; every value is bound as text.
            bare().run("Update Computer Set CustID = ?, CustName = ?, ComChkIn = ?, ComRecSts = '1', ComTimeLock = ?"
                       " Where ComID = ?",
                       {MemberId.toLatin1(), "bench", BareNow, "60", BareStation});
            bare().exec("COMMIT");
        });
}

// The valuation the payment and the cancellation share: rates, the station's rental, the check-out noted.
void valueBare(bool memberRates)
{
    // Reads the shop's rates, then the station's rental; CancellationFloor passes false and skips
    // the member's rates.
    bare().run("Select CafeRentRate, CafeMinRentAmt From CafeSetup");
    bare().run("Select CustID, CustName, ComChkIn From Computer Where ComID = ?", {BareStation});
    if (memberRates)
        bare().run("Select MemID, MemRentAmt, MemMinRentAmt From Member Inner Join MemberType"
                   " On Member.MemTypeID = MemberType.MemTypeID Where Member.MemID = ?",
                   {MemberId.toLatin1()});
    // Notes check-out at Now with 32 as the amount, the StmAmt the statement rows below also
    // carry.
    bare().run("Update Computer Set ComChkOut = ?, ComPayAmt = ? Where ComID = ?", {BareNow, "32", BareStation});
}

void PaymentFloor(benchmark::State& state)
{
    measureFloor(
        state, QStringLiteral("payment (valuation + statement + free)"), [] { occupyBare(BareStation); },
        [] {
            // Here the valuation runs before BEGIN, so its update commits by itself in autocommit
            // as a separate durable commit; CancellationFloor runs it inside its transaction.
            valueBare(true);
            bare().exec("BEGIN IMMEDIATE");
            // The rental is read again under the write lock before the statement is written.
            bare().run("Select CustID, CustName, ComChkIn, ComRecSts From Computer Where ComID = ?", {BareStation});
            const QByteArray number = bare().nextNumber("Select Max(StmID) From Statement");
            // 95 minutes used, 32 charged, 2 off and 30 net: 32 - 2 = 30.
            bare().run("Insert Into Statement (StmID, StmDate, StmCustID, StmCustName, StmComID, StmTimeIn, StmTimeOut,"
                       " StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt) Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {number, BareToday, MemberId.toLatin1(), "bench", BareStation, checkInText().toLatin1(), BareNow,
                        "95", "32", "2", "30"});
            bare().run("Update Computer Set ComRecSts = '0' Where ComID = ?", {BareStation});
            bare().exec("COMMIT");
        });
}

void CancellationFloor(benchmark::State& state)
{
    measureFloor(
        state, QStringLiteral("cancellation"), [] { occupyBare(BareStation); },
        [] {
            bare().exec("BEGIN IMMEDIATE");
            valueBare(false);
            // Cancelled rentals take their numbers from StatementDelete, a sequence apart from
            // Statement's.
            const QByteArray number = bare().nextNumber("Select Max(StmID) From StatementDelete");
            bare().run("Insert Into StatementDelete (StmID, StmDate, StmCustID, StmCustName, StmComID, StmTimeIn,"
                       " StmTimeOut, StmTimeUse, StmAmt, StmResn) Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {number, BareToday, MemberId.toLatin1(), "bench", BareStation, checkInText().toLatin1(), BareNow,
                        "95", "32", "***"});
            bare().run("Update Computer Set ComRecSts = '0' Where ComID = ?", {BareStation});
            bare().exec("COMMIT");
        });
}

void MoveFloor(benchmark::State& state)
{
    // Its own direction flag, separate from Move's, with the same even-count reasoning.
    static bool forth = true;
    measureFloor(
        state, QStringLiteral("move"),
        [] {
            if (forth) {
                occupyBare(BareStation);
                bare().run("Update Computer Set ComRecSts = '0' Where ComID = ?", {BareOther});
            }
        },
        [] {
            const QByteArray& from = forth ? BareStation : BareOther;
            const QByteArray& to = forth ? BareOther : BareStation;
            bare().exec("BEGIN IMMEDIATE");
            // Reads the running rental and checks that the target is free, then frees the source
            // and writes the rental onto the target, keeping its check-in moment.
            bare().run("Select CustID, CustName, ComChkIn, ComTimeLock From Computer Where ComID = ?", {from});
            bare().run("Select ComRecSts From Computer Where ComID = ?", {to});
            bare().run("Update Computer Set ComRecSts = '0' Where ComID = ?", {from});
            bare().run("Update Computer Set CustID = ?, CustName = 'bench', ComChkIn = ?, ComTimeLock = 60,"
                       " ComRecSts = '1' Where ComID = ?",
                       {MemberId.toLatin1(), checkInText().toLatin1(), to});
            bare().exec("COMMIT");
            forth = !forth;
        });
}

void MinuteCheckFloor(benchmark::State& state)
{
    measureFloor(
        state, QStringLiteral("minute check, 54 occupied stations"),
        [] {
            static int filledFor = -1;
            if (filledFor != int(currentBenchFile())) {
                bare().run("Update Computer Set ComRecSts = '1', CustName = 'bench', ComChkIn = ?,"
                           " ComTimeLock = Case When ComID % 2 = 0 Then 60 Else 120 End",
                           {checkInText().toLatin1()});
                filledFor = int(currentBenchFile());
            }
        },
        [] {
            // Whole minutes are compared, since unixepoch / 60 truncates: 18:00:00 and 16:24:40
            // give minute counts 96 apart, so 96 >= 60 makes even-ID stations due, 96 < 120 keeps
            // odd ones back, and free or unbooked rows are left out.
            bare().run("Select ComID, CustID, CustName, ComChkIn, ComTimeLock From Computer"
                       " Where ComRecSts='1' And ComTimeLock > 0 "
                       " And unixepoch(?) / 60 - unixepoch(ComChkIn) / 60 >= ComTimeLock",
                       {toDbMoment(Now).toLatin1()});
        });
}

} // namespace

// Each of ours is registered just before its floor, both with manual time in microseconds and
// exactly Runs iterations, so the two sides take the same number of samples.
BENCHMARK(CheckIn)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(Runs);
BENCHMARK(CheckInFloor)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(Runs);
BENCHMARK(Payment)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(Runs);
BENCHMARK(PaymentFloor)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(Runs);
BENCHMARK(Cancellation)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(Runs);
BENCHMARK(CancellationFloor)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(Runs);
BENCHMARK(Move)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(Runs);
BENCHMARK(MoveFloor)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(Runs);
BENCHMARK(MinuteCheck)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(Runs);
BENCHMARK(MinuteCheckFloor)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(Runs);

int main(int argc, char** argv)
{
    // The Qt application object exists before any benchmark touches Qt; runOnBothFiles then runs
    // the registered benchmarks, and its result is the exit status.
    QCoreApplication app(argc, argv);
    return runOnBothFiles(argc, argv);
}
