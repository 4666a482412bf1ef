// The member window and the member search on a busy year (20,000 members, 10 types): opening the
// member window until its list is filled and shown, and a name search in the search window. The
// floor is the same statements through the bare sqlite3 API, every column of every row read.
#include "benchtable.h"
#include "busyyear.h"
#include "data/database.h"
#include "members/frmfindmem.h"
#include "members/frmmember.h"
#include "members/members.h"
#include "members/recordlistmodel.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const QDate Today(2026, 12, 12);
constexpr int WindowRuns = 40;
constexpr int SearchRuns = 100;

struct Search
{
    const char* name;
    QString text;
};
const Search Broad{"name search, 20,000 members (~4,000 found)", QStringLiteral("สม")};
const Search Narrow{"name search, 20,000 members (1 found)", QStringLiteral("12345")};

void openOurs()
{
    static bool open = false;
    if (!open) {
        OpenDatabase(busyYearDatabase(Today), QString());
        open = true;
    }
}

sqlite3* bare()
{
    static sqlite3* db = [] {
        sqlite3* handle = nullptr;
        const QByteArray path = QFile::encodeName(busyYearDatabase(Today));
        if (sqlite3_open_v2(path.constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: cannot open %s\n", path.constData());
            std::exit(1);
        }
        return handle;
    }();
    return db;
}

// Prepares, binds one text, reads every column of every row, finalizes: what one statement costs.
int runBare(const QString& sql, const QString& value)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(bare(), text.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(bare()));
        std::exit(1);
    }
    const QByteArray bound = value.toUtf8();
    if (!value.isNull())
        sqlite3_bind_text(statement, 1, bound.constData(), int(bound.size()), SQLITE_STATIC);
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
        ++rows;
    }
    if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(bare()));
        std::exit(1);
    }
    sqlite3_finalize(statement);
    return rows;
}

void OpenMemberWindow(benchmark::State& state)
{
    openOurs();
    BenchTable::Row& row = BenchTable::instance().row(QStringLiteral("member window open, 20,000 members"));
    row.goalMs = 150;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto window = std::make_unique<frmMember>();
        window->show();
        QCoreApplication::processEvents();
        const double ms = elapsedMs(timer);
        if (window->records()->rowCount() != 19900) {
            state.SkipWithError("the list is not filled");
            return;
        }
        state.SetIterationTime(ms / 1000);
        row.samples << ms;
        window->close();
        window.reset();
        QCoreApplication::processEvents();
    }
}

void OpenMemberWindowFloor(benchmark::State& state)
{
    BenchTable::Row& row = BenchTable::instance().row(QStringLiteral("member window open, 20,000 members"));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        runBare(QStringLiteral("Select MemTypeID, MemTypeDesc From MemberType Where MemTypeID <> ? Order By MemTypeID"),
                QStringLiteral("00"));
        benchmark::DoNotOptimize(runBare(Members::regularMembersStatement(), QStringLiteral("0")));
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        row.floorSamples << ms;
    }
}

void NameSearch(benchmark::State& state, const Search& search)
{
    openOurs();
    BenchTable::Row& row = BenchTable::instance().row(QString::fromUtf8(search.name));
    row.goalMs = 20;
    frmFindMem window;
    window.Text1()->setText(search.text);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        window.buttonClick(QStringLiteral("Find"));
        const double ms = elapsedMs(timer);
        if (window.results()->rowCount() == 0) {
            state.SkipWithError("nothing found");
            return;
        }
        state.SetIterationTime(ms / 1000);
        row.samples << ms;
    }
    state.counters["found"] = window.results()->rowCount();
}

void NameSearchFloor(benchmark::State& state, const Search& search)
{
    BenchTable::Row& row = BenchTable::instance().row(QString::fromUtf8(search.name));
    const QString pattern = QLatin1Char('%') + search.text + QLatin1Char('%');
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(runBare(Members::searchStatement(), pattern));
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        row.floorSamples << ms;
    }
}

} // namespace

BENCHMARK(OpenMemberWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(WindowRuns);
BENCHMARK(OpenMemberWindowFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(WindowRuns);
BENCHMARK_CAPTURE(NameSearch, broad, Broad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SearchRuns);
BENCHMARK_CAPTURE(NameSearchFloor, broad, Broad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SearchRuns);
BENCHMARK_CAPTURE(NameSearch, narrow, Narrow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SearchRuns);
BENCHMARK_CAPTURE(NameSearchFloor, narrow, Narrow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SearchRuns);

int main(int argc, char** argv)
{
    // A GUI benchmark that needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchTable::instance().print();
    return 0;
}
