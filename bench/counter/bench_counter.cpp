// The charge so far of every running rental, on a full shop of the busy year: all 54 stations
// occupied, the even ones by members (each of another member), the odd ones by walk-in customers.
// "charges so far" is the reading and the valuation alone; "board refresh" adds what the main window
// does with them every minute and on every selection (the board's column, the tooltips, the status
// line). The floor is the same statements through the bare sqlite3 API with kept prepared
// statements, on another copy of the same year.
#include "base/clock.h"
#include "benchtable.h"
#include "busyyear.h"
#include "desk/board/boardcharges.h"
#include "desk/board/frmrent.h"
#include "domain/stationcharges.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"

#include <QApplication>
#include <QFile>
#include <QHash>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Today picks the busy-year file, and Now is the moment the running charges are valued at.
const QDate Today(2026, 12, 12);
const QDateTime Now(Today, QTime(18, 0));
constexpr int Runs = 300;

// Has no WHERE clause, so every Computer row becomes in use and checked in at the bound moment. An
// even ComID gets the member code printf('%05d', 100 + ComID), so ComID 2 gets "00102". An odd
// ComID gets an empty CustID.
const char* const FillStations =
    "Update Computer Set ComRecSts = '1', ComTimeLock = 0, ComChkIn = ?,"
    " CustID = Case When ComID % 2 = 0 Then printf('%05d', 100 + ComID) Else '' End,"
    " CustName = 'bench ' || ComID";

// 95 min 20 s before 18:00 is 16:24:40 on Today, written in the database's moment format.
QString checkInText()
{
    return toDbMoment(Now.addSecs(-95 * 60 - 20));
}

// Every read of the clock returns Now, so each run values the same elapsed time.
class FixedClock final : public Clock
{
public:
    QDateTime currentDateTime() const override { return Now; }
};

// The static flag keeps the open and the fill to once per process, although both benchmarks call
// this. The clock is installed only after the fill.
void openOurs()
{
    static bool open = false;
    if (open)
        return;
    OpenDatabase(busyYearDatabase(Today), QString());
    ExecuteSql(QStringLiteral("Update CafeSetup Set CafeComNum = 54"));
    ExecuteSql(QString::fromLatin1(FillStations), {checkInText()});
    Clock::install(std::make_unique<FixedClock>());
    open = true;
}

// Times each call of work by hand. Because the benchmarks use UseManualTime, SetIterationTime
// takes seconds, hence ms / 1000. Every sample is kept in the row named, whose goal is 1 ms.
template <typename Work> void measure(benchmark::State& state, const QString& name, Work work)
{
    BenchTable::Row& row = BenchTable::instance().row(name);
    row.goalMs = 1;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        work();
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        row.samples << ms;
    }
}

void ChargesSoFarBench(benchmark::State& state)
{
    openOurs();
    measure(state, QStringLiteral("charges so far, 54 occupied stations"), [] {
        const QList<StationCharge> charges = ChargesSoFar(CounterConnection(), Now);
        // Aborting makes a wrong fill show up as a crash rather than as a fast time.
        if (charges.size() != 54)
            std::abort();
        benchmark::DoNotOptimize(charges.data());
    });
}

void BoardRefreshBench(benchmark::State& state)
{
    openOurs();
    // Loading the window and selecting COM27 happen outside the timing; only refresh() is
    // measured.
    FrmRent window;
    window.load();
    window.selectBoardRow(QStringLiteral("COM27"));
    auto* charges = window.findChild<BoardCharges*>();
    measure(state, QStringLiteral("board refresh, 54 occupied stations"), [charges] { charges->refresh(); });
    // After the runs, the last station's charge cell must hold text.
    if (window.cellText(QStringLiteral("COM54"), BoardCharges::ChargeColumn).trimmed().isEmpty())
        std::abort();
}

// --- Floor: bare sqlite3 ----------------------------------------------------------------------

class Bare
{
public:
    // Opens the busy-year file directly and runs the same fill with the check-in bound as text.
    // SQLITE_TRANSIENT has SQLite copy that text.
    Bare()
    {
        const QByteArray path = QFile::encodeName(busyYearDatabase(Today));
        if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("open");
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
        sqlite3_stmt* fill = prepare(FillStations);
        const QByteArray checkIn = checkInText().toLatin1();
        sqlite3_bind_text(fill, 1, checkIn.constData(), int(checkIn.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(fill) != SQLITE_DONE)
            fail(sqlite3_errmsg(m_db));
        sqlite3_finalize(fill);
        // Both statements are prepared once and reset after each use, so the timed runs pay no
        // prepare cost.
        m_shop = prepare("Select CafeRentRate,CafeMinRentAmt  From CafeSetup");
        m_rows = prepare(
            "Select ComID, CustID, CustName, ComChkIn From Computer Where ComRecSts='1' Order By ComID");
    }

    // The same reads: the running rentals, the shop's rates, the member rates of their codes.
    int chargesSoFar()
    {
        // The even stations give 27 distinct member codes. The odd ones all add the single empty
        // code, so 28 codes reach the member statement.
        QList<QByteArray> codes;
        int stations = 0;
        while (sqlite3_step(m_rows) == SQLITE_ROW) {
            const QByteArray custId(reinterpret_cast<const char*>(sqlite3_column_text(m_rows, 1)));
            benchmark::DoNotOptimize(sqlite3_column_text(m_rows, 2));
            benchmark::DoNotOptimize(sqlite3_column_text(m_rows, 3));
            if (!codes.contains(custId))
                codes << custId;
            ++stations;
        }
        // The reset makes the next call start again from the first row.
        sqlite3_reset(m_rows);
        step(m_shop);
        // SQLITE_STATIC is enough here because codes outlives step(members), which runs before
        // this method returns.
        sqlite3_stmt* members = memberStatement(int(codes.size()));
        for (int i = 0; i < codes.size(); ++i)
            sqlite3_bind_text(members, i + 1, codes.at(i).constData(), int(codes.at(i).size()),
                              SQLITE_STATIC);
        step(members);
        return stations;
    }

private:
    // Reads every column of every row as text, so the floor pays for the conversion the
    // application makes.
    void step(sqlite3_stmt* statement)
    {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
        }
        sqlite3_reset(statement);
    }

    // Kept per number of codes, as a careful bare program would.
    sqlite3_stmt* memberStatement(int count)
    {
        // The reference inserts a null entry on first lookup, which is then filled. The cache is
        // keyed by placeholder count, so count 3 gives "In (?, ?, ?)".
        sqlite3_stmt*& statement = m_members[count];
        if (!statement) {
            const QByteArray sql =
                "Select MemID, MemRentAmt, MemMinRentAmt  From Member Inner Join MemberType"
                " On Member.MemTypeID=MemberType.MemTypeID Where Member.MemID In (" +
                QByteArray("?, ").repeated(count - 1) + "?)";
            statement = prepare(sql.constData());
        }
        return statement;
    }

    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            fail(sqlite3_errmsg(m_db));
        return statement;
    }

    void exec(const char* sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK)
            fail(error);
    }

    // Prints the message and ends the process with status 1.
    [[noreturn]] static void fail(const char* what)
    {
        std::fprintf(stderr, "sqlite: %s\n", what);
        std::exit(1);
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_shop = nullptr;
    sqlite3_stmt* m_rows = nullptr;
    QHash<int, sqlite3_stmt*> m_members;
};

void ChargesFloor(benchmark::State& state, const QString& name)
{
    // Static, so the open and the fill happen once, on whichever floor benchmark runs first. Both
    // floor rows time the same chargesSoFar and record it as floorSamples under the matching row
    // name.
    static Bare bare;
    BenchTable::Row& row = BenchTable::instance().row(name);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (bare.chargesSoFar() != 54)
            std::abort();
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        row.floorSamples << ms;
    }
}

void ChargesSoFarFloor(benchmark::State& state)
{
    ChargesFloor(state, QStringLiteral("charges so far, 54 occupied stations"));
}

void BoardRefreshFloor(benchmark::State& state)
{
    ChargesFloor(state, QStringLiteral("board refresh, 54 occupied stations"));
}

} // namespace

// Each benchmark runs exactly Runs iterations, timed by hand and reported in microseconds, in the
// order registered here.
BENCHMARK(ChargesSoFarBench)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(Runs);
BENCHMARK(ChargesSoFarFloor)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(Runs);
BENCHMARK(BoardRefreshBench)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(Runs);
BENCHMARK(BoardRefreshFloor)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(Runs);

int main(int argc, char** argv)
{
    // The offscreen platform lets FrmRent be built with no display. QApplication must exist before
    // any benchmark creates a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The table is printed only after every benchmark has filled its rows.
    BenchTable::instance().print();
    return 0;
}
