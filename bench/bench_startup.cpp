// Start-up on the busy year and on the ten-year file: open the file, make sure of the settings row,
// purge, read the settings, free the stations above the count, read the running rentals and build the
// board. The first start purges every day but the last year once (nine years of the ten-year file; on
// the busy year, a shop closed for FirstGap days): it shows the board first and purges after, so it
// gives the time to the board shown and the time to the purge's end. Each later run starts a day
// later and purges one day. The floor is the same statements through the bare sqlite3 API (on the
// first start, the bare DELETEs of the same rows in one transaction).
#include "base/clock.h"
#include "base/formatting.h"
#include "benchtable.h"
#include "busyyear.h"
#include "desk/board/frmrent.h"
#include "domain/statementpurge.h"
#include "store/database.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

const QDate Today(2026, 12, 12);

// Days between the newest statement and the first start: long enough on the busy year for a purge of
// many days.
int firstGap()
{
    return currentBenchFile() == BenchFile::BusyYear ? 300 : 1;
}

const QString FirstBoard = QStringLiteral("first start: open to board shown");
const QString FirstPurged = QStringLiteral("first start: open to old statements purged");

// Each run starts one day later, so that every run purges the oldest day still there.
class SteppingClock final : public Clock
{
public:
    QDateTime moment{QDateTime(Today.addDays(firstGap()), QTime(8, 0))};
    QDateTime currentDateTime() const override { return moment; }
};

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error);
        std::exit(1);
    }
}

void runBound(sqlite3* db, const char* sql, const QByteArray& text, bool readRows)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (!text.isNull())
        sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    int rc;
    int rows = 0;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (readRows) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
        }
        ++rows;
    }
    if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_finalize(statement);
    benchmark::DoNotOptimize(rows);
}

void StartupWork(benchmark::State& state)
{
    const QString path = busyYearDatabase(Today);
    auto* clock = new SteppingClock;
    auto previous = Clock::install(std::unique_ptr<Clock>(clock));
    BenchTable::Row& board = BenchTable::instance().row(FirstBoard);
    board.goalMs = 1000;
    BenchTable::Row& purged = BenchTable::instance().row(FirstPurged);
    BenchTable::Row& row = BenchTable::instance().row(QStringLiteral("start-up work (open to board built)"));
    row.goalMs = 150;
    {
        // The first start on a file older than a year: the board, then the purge of every day but
        // the last year's, in batches from the event loop.
        QElapsedTimer timer;
        timer.start();
        OpenDatabase(path, QString());
        {
            FrmRent window;
            window.load();
            window.show();
            QCoreApplication::processEvents();
            board.samples << elapsedMs(timer);
            while (window.purge() && !window.purge()->done())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            purged.samples << elapsedMs(timer);
        }
        CloseDatabase();
        clock->moment = clock->moment.addDays(1);
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        OpenDatabase(path, QString());
        {
            FrmRent window;
            window.load();
            const double ms = elapsedMs(timer);
            state.SetIterationTime(ms / 1000);
            row.samples << ms;
            benchmark::DoNotOptimize(window.board()->rowCount());
        }
        CloseDatabase();
        clock->moment = clock->moment.addDays(1);
    }
    Clock::install(std::move(previous));
}

// One start through the bare sqlite3 API on the day given; its milliseconds.
double startBare(const QByteArray& path, QDate day)
{
    const QByteArray code = DateToCode(day.addYears(-1)).toLatin1();
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    exec(db, "PRAGMA journal_mode = WAL");
    exec(db, "PRAGMA synchronous = FULL");
    exec(db, "BEGIN IMMEDIATE");
    runBound(db, "Select count(*) From CafeSetup", {}, true);
    runBound(db, "Delete From Statement Where StmDate <= ?", code, false);
    runBound(db, "Delete From StatementDelete Where StmDate <= ?", code, false);
    runBound(db, "Select CafeName, CafeComNum From CafeSetup", {}, true);
    runBound(db, "Update Computer Set ComRecSts = '0' Where ComID > ? And ComRecSts <> '0'", "54", false);
    runBound(db, "Select ComID, CustID, CustName, ComChkIn, ComTimeLock From Computer"
                 " Where ComID <= ? And ComRecSts = '1' Order By ComID", "54", true);
    exec(db, "COMMIT");
    sqlite3_close(db);
    return elapsedMs(timer);
}

void StartupFloor(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(busyYearDatabase(Today));
    BenchTable::instance().row(FirstBoard);
    BenchTable::Row& first = BenchTable::instance().row(FirstPurged);
    BenchTable::Row& row = BenchTable::instance().row(QStringLiteral("start-up work (open to board built)"));
    QDate day = Today.addDays(firstGap());
    first.floorSamples << startBare(path, day);
    day = day.addDays(1);
    for (auto _ : state) {
        const double ms = startBare(path, day);
        state.SetIterationTime(ms / 1000);
        row.floorSamples << ms;
        day = day.addDays(1);
    }
}

} // namespace

BENCHMARK(StartupWork)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(StartupFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runOnBothFiles(argc, argv);
}
