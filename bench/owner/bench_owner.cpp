// The owner's charts over every day of the busy year and of the ten-year file: each chart from its
// figures' query to the chart painted in its view, and the charts window from the command to shown.
// The floor of each chart: the same sums read through the bare sqlite3 API. Beside it, the same
// figures grouped from Statement itself, the cost the kept sums save.
#include "benchtable.h"
#include "busyyear.h"
#include "desk/owner/frmcharts.h"
#include "desk/owner/ownercharts.h"
#include "domain/shopsettings.h"
#include "domain/yearfigures.h"
#include "store/connection.h"
#include "store/database.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QTabWidget>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

namespace {

const QDate Today(2026, 12, 12);

QDate firstDay()
{
    return firstBenchDay(Today);
}

// Reads the open bench file through sqlite3 alone and read-only, so its timings carry none of the
// program's own store layer. If the file cannot be opened, the whole run aborts rather than timing
// nothing.
class BareDatabase
{
public:
    BareDatabase()
    {
        const QByteArray path = QFile::encodeName(DatabasePath());
        if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            std::abort();
    }
    ~BareDatabase() { sqlite3_close(m_db); }

    // Prepares sql and binds the range to parameters 1 and 2 as yyyyMMdd texts. It then steps
    // every row, reads each column as a 64-bit integer and returns the row count. A statement that
    // fails to prepare aborts. SQLITE_TRANSIENT makes sqlite copy the bound texts, because from
    // and to end with this call.
    int readAll(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            std::abort();
        const QByteArray from = firstDay().toString(QStringLiteral("yyyyMMdd")).toLatin1();
        const QByteArray to = Today.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        sqlite3_bind_text(statement, 1, from.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, to.constData(), -1, SQLITE_TRANSIENT);
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // DoNotOptimize keeps each read from being dropped as unused, so every column's
            // conversion is paid.
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                benchmark::DoNotOptimize(sqlite3_column_int64(statement, c));
            ++rows;
        }
        sqlite3_finalize(statement);
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
};

// Keeps one connection per bench file, made on first use and kept for the run, so opening a file
// is never inside a timed pass.
BareDatabase& bare()
{
    static std::unique_ptr<BareDatabase> db[BenchTable::Files];
    std::unique_ptr<BareDatabase>& current = db[int(currentBenchFile())];
    if (!current)
        current = std::make_unique<BareDatabase>();
    return *current;
}

// One chart measured three ways. row names its table row, build runs the query and makes the
// chart, floorSql reads the kept sums, and scanSql groups the same figures from Statement.
struct ChartCase {
    const char* row;
    std::function<QChart*()> build;
    const char* floorSql;
    const char* scanSql;
};

// The position here is the index that the BENCHMARK_CAPTURE lines pass: 0 days, 1 hours, 2
// stations. The hours scan takes characters 12 and 13 of StmTimeOut as its hour.
const ChartCase Cases[] = {
    {"income by day, whole file: query to painted",
     [] { return OwnerCharts::incomeByDay(IncomeByDay(CounterConnection(), firstDay(), Today)); },
     "Select StmDate, StmCount, SumOfStmAmt, SumOfStmDiscAmt, SumOfStmNetAmt From StatementDay"
     " Where StmDate Between ?1 And ?2 Order By StmDate",
     "Select StmDate, Count(*), Sum(StmAmt), Sum(StmDiscAmt), Sum(StmNetAmt) From Statement"
     " Where StmDate Between ?1 And ?2 Group By StmDate"},
    {"income by hour, whole file: query to painted",
     [] { return OwnerCharts::incomeByHour(IncomeByHour(CounterConnection(), firstDay(), Today)); },
     "Select StmHour, Sum(StmCount), Sum(SumOfStmNetAmt) From StatementHour Where StmDate Between ?1 And ?2"
     " Group By StmHour",
     "Select substr(StmTimeOut, 12, 2), Count(*), Sum(StmNetAmt) From Statement Where StmDate Between ?1 And "
     "?2"
     " Group By 1"},
    {"station use, whole file: query to painted",
     [] { return OwnerCharts::stationUse(StationUseShares(CounterConnection(), firstDay(), Today)); },
     "Select StmComID, Sum(StmCount), Sum(SumOfStmTimeUse) From StatementStation Where StmDate Between ?1 "
     "And ?2"
     " Group By StmComID",
     "Select StmComID, Count(*), Sum(StmTimeUse) From Statement Where StmDate Between ?1 And ?2 Group By "
     "StmComID"},
};

// Times the whole path: the query and chart inside chart.build(), then the view sized, shown and
// grabbed. That span in seconds becomes the pass's manual time, and the milliseconds go to the
// row, which has a 1000 ms goal.
void Chart(benchmark::State& state, int index)
{
    openBenchDatabase(Today);
    const ChartCase& chart = Cases[index];
    BenchTable::Row& row = BenchTable::instance().row(QString::fromLatin1(chart.row));
    row.goalMs = 1000;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // QChartView owns the chart given here, so the chart goes with the view at the end of each
        // pass and no pass reuses an earlier scene.
        QChartView view(chart.build());
        // A fixed size keeps every pass painting the same area.
        view.resize(1000, 560);
        view.show();
        // grab() paints the whole scene, as the first show on screen does.
        benchmark::DoNotOptimize(view.grab());
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        row.samples << ms;
    }
}

// Times only floorSql and puts its samples in the chart's own row as floorSamples, beside the full
// path. The rows counter shows how many rows the kept sums gave.
void ChartFloor(benchmark::State& state, int index)
{
    openBenchDatabase(Today);
    const ChartCase& chart = Cases[index];
    BenchTable::Row& row = BenchTable::instance().row(QString::fromLatin1(chart.row));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        state.counters["rows"] = bare().readAll(chart.floorSql);
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        row.floorSamples << ms;
    }
}

// Not a floor: what the same figures cost grouped from Statement, without the kept sums.
void ChartScan(benchmark::State& state, int index)
{
    openBenchDatabase(Today);
    const ChartCase& chart = Cases[index];
    // Keeps the row name up to its colon and adds its own ending. For example, "income by day,
    // whole file: query to painted" becomes "income by day, whole file: grouped from Statement
    // (bare sqlite3)", a row of its own.
    BenchTable::Row& row =
        BenchTable::instance().row(QString::fromLatin1(chart.row).section(QLatin1Char(':'), 0, 0) +
                                   QStringLiteral(": grouped from Statement (bare sqlite3)"));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        state.counters["rows"] = bare().readAll(chart.scanSql);
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        row.samples << ms;
    }
}

// Times the charts window over the whole range, from construction to its first grab, against a
// 1000 ms goal.
void ChartsWindow(benchmark::State& state)
{
    openBenchDatabase(Today);
    BenchTable::Row& row =
        BenchTable::instance().row(QStringLiteral("charts window, whole file: command to first chart shown"));
    row.goalMs = 1000;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        FrmCharts window(firstDay(), Today, ShopSetup::DefaultName);
        window.show();
        benchmark::DoNotOptimize(window.grab());
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        row.samples << ms;
    }
}

} // namespace

// UseManualTime makes the framework report the times given to SetIterationTime. Each chart's full
// path and floor run five passes, while its scan runs one.
BENCHMARK_CAPTURE(Chart, days, 0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ChartFloor, days, 0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ChartScan, days, 0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Chart, hours, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ChartFloor, hours, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ChartScan, hours, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Chart, stations, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ChartFloor, stations, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ChartScan, stations, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ChartsWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // With no platform set, Qt draws offscreen, so views and windows can be shown and grabbed
    // without a display. A platform set from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The exit code is whatever runOnBothFiles returns.
    return runOnBothFiles(argc, argv);
}
