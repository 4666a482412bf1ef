// Keeping the busy year safe: the background damage check (quick_check on a connection of its
// own), the daily copy (VACUUM INTO a temporary name, checked, synced, renamed), and start-up
// while a check of the file runs in the background. The floors are the same pragma and the same
// VACUUM INTO through the bare sqlite3 API.
#include "base/clock.h"
#include "benchtable.h"
#include "busyyear.h"
#include "desk/board/frmrent.h"
#include "store/backups.h"
#include "store/database.h"
#include "store/integritycheck.h"
#include "store/safekeeping.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Selects the busy-year file the benchmarks read.
const QDate Today(2026, 12, 12);

// Converts nanoseconds to milliseconds as a double, keeping fractions of a millisecond.
double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void Check(benchmark::State& state)
{
    const QString path = busyYearDatabase(Today);
    BenchTable::Row& row = BenchTable::instance().row(QStringLiteral("damage check (quick_check)"));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // A damaged outcome marks the benchmark as errored, but the iteration's time is still
        // recorded.
        const IntegrityCheck::Outcome outcome = IntegrityCheck::run(path, false, SqliteFile::ReadOnly);
        const double ms = msSince(timer);
        if (!outcome.sound)
            state.SkipWithError("the busy year reads as damaged");
        state.SetIterationTime(ms / 1000);
        row.samples << ms;
    }
}

void CheckFloor(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(busyYearDatabase(Today));
    BenchTable::Row& row = BenchTable::instance().row(QStringLiteral("damage check (quick_check)"));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db, "PRAGMA quick_check", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        const double ms = msSince(timer);
        state.SetIterationTime(ms / 1000);
        row.floorSamples << ms;
    }
}

void Copy(benchmark::State& state)
{
    const QString path = busyYearDatabase(Today);
    QTemporaryDir dir;
    BenchTable::Row& row =
        BenchTable::instance().row(QStringLiteral("daily copy (checked, synced, renamed)"));
    int n = 0;
    for (auto _ : state) {
        // Each run writes a new name (copy-1.db, copy-2.db, …) and removes it afterwards. The
        // temporary directory goes when dir leaves scope.
        const QString target = dir.filePath(QStringLiteral("copy-%1.db").arg(++n));
        QElapsedTimer timer;
        timer.start();
        const QString error = Backups::write(path, target);
        const double ms = msSince(timer);
        if (!error.isEmpty())
            state.SkipWithError(qPrintable(error));
        state.SetIterationTime(ms / 1000);
        row.samples << ms;
        QFile::remove(target);
    }
}

void CopyFloor(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(busyYearDatabase(Today));
    QTemporaryDir dir;
    BenchTable::Row& row =
        BenchTable::instance().row(QStringLiteral("daily copy (checked, synced, renamed)"));
    int n = 0;
    for (auto _ : state) {
        const QString target = dir.filePath(QStringLiteral("floor-%1.db").arg(++n));
        // The SQL is built before the timer starts, with the target path spliced in between single
        // quotes.
        const QByteArray sql = "VACUUM INTO '" + QFile::encodeName(target) + "'";
        QElapsedTimer timer;
        timer.start();
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        const double ms = msSince(timer);
        state.SetIterationTime(ms / 1000);
        row.floorSamples << ms;
        QFile::remove(target);
    }
}

// Each run starts one day later, so that every run purges the oldest day still there.
class SteppingClock final : public Clock
{
public:
    // The first run is on the day after Today at 08:00. StartupWhileChecking moves it on one day
    // per run.
    QDateTime moment{QDateTime(Today.addDays(1), QTime(8, 0))};
    QDateTime currentDateTime() const override { return moment; }
};

// Start-up (open to board built) while the previous start's check still reads the whole file.
void StartupWhileChecking(benchmark::State& state)
{
    const QString path = busyYearDatabase(Today);
    // The raw pointer stays usable after install takes ownership. The clock that was installed
    // before is put back after the runs.
    auto* clock = new SteppingClock;
    auto previous = Clock::install(std::unique_ptr<Clock>(clock));
    BenchTable::Row& row = BenchTable::instance().row(QStringLiteral("start-up while the check runs"));
    row.goalMs = 150;
    for (auto _ : state) {
        Safekeeping checking(path);
        // A check without a copy: the day's copy is already taken.
        QDir().mkpath(Backups::folder(path));
        // An empty file named for the moment, for example Brimvale-20261213-080000.db, opened
        // write-only and closed at the end of the statement.
        QFile(QDir(Backups::folder(path))
                  .filePath(clock->moment.toString(QStringLiteral("'Brimvale-'yyyyMMdd-HHmmss'.db'"))))
            .open(QIODevice::WriteOnly);
        // The check starts here, and the 20 ms sleep lets it get going before the timed start-up.
        checking.startOfDay(clock->moment);
        QThread::msleep(20); // the check is under way
        QElapsedTimer timer;
        timer.start();
        OpenDatabase(path, QString());
        {
            FrmRent window;
            window.load();
            // The time covers OpenDatabase and the board's load. Destroying the window at the end
            // of the block falls outside it.
            const double ms = msSince(timer);
            state.SetIterationTime(ms / 1000);
            row.samples << ms;
            benchmark::DoNotOptimize(window.board()->rowCount());
        }
        // Closing and then advancing the day gives the next run a fresh date whose oldest day is
        // purged.
        CloseDatabase();
        clock->moment = clock->moment.addDays(1);
    }
    Clock::install(std::move(previous));
}

} // namespace

// Five runs each for the check and the copy, and fifteen for the start-up.
BENCHMARK(Check)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CheckFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Copy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CopyFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(StartupWhileChecking)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchTable::instance().print();
    return 0;
}
