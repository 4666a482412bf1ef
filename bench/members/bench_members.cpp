// The member window, the member search and the usage history on the busy year (20,000 members) and
// the ten-year file (200,000 members): opening the member window until its first screen is shown,
// going from there to the last member and to a member a Find returned, the resident memory with the
// window open; the first screen of a name search for texts of every kind; the usage history of the
// member with the most rentals. The floors are bare sqlite3 statements, every column of every row
// read: the plain scans the window and the search made before (the whole member list, the LIKE scan
// for a screen of hits) and the history's own statement.
#include "benchtable.h"
#include "busyyear.h"
#include "desk/members/frmfindmem.h"
#include "desk/members/frmhistory.h"
#include "desk/members/frmmember.h"
#include "domain/membernameorder.h"
#include "domain/members.h"
#include "store/connection.h"
#include "store/database.h"
#include "widgets/recordlistmodel.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const QDate Today(2026, 12, 12);
constexpr int WindowRuns = 30;
constexpr int SearchRuns = 100;
constexpr int ScreenRows = 64;

struct Search
{
    const char* name;
    QString text;
};
const Search OneHit{"search: a number (1 hit; 12 in ten years)", QStringLiteral("12345")};
const Search Syllable{"search: common syllable (10% of members)", QStringLiteral("สมชาย")};
const Search TwoLetters{"search: two letters (about 20%)", QStringLiteral("สม")};
const Search NoHit{"search: no hit", QStringLiteral("ไม่มีชื่อนี้")};
const Search ShortNoHit{"search: two letters, no hit", QStringLiteral("qz")};

double residentWithWindow[BenchTable::Files] = {};

sqlite3* bare()
{
    static sqlite3* db[BenchTable::Files] = {};
    sqlite3*& handle = db[int(currentBenchFile())];
    if (!handle) {
        const QByteArray path = QFile::encodeName(busyYearDatabase(Today));
        if (sqlite3_open_v2(path.constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: cannot open %s\n", path.constData());
            std::exit(1);
        }
    }
    return handle;
}

// Prepares, binds texts, reads every column of every row, finalizes: what one statement costs.
int runBare(const char* sql, const QList<QByteArray>& values = {})
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(bare(), sql, -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(bare()));
        std::exit(1);
    }
    for (int i = 0; i < values.size(); ++i)
        sqlite3_bind_text(statement, i + 1, values[i].constData(), int(values[i].size()), SQLITE_STATIC);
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

// The resident memory now (VmRSS) or the most it has been (VmHWM).
double residentMegabytes(const QByteArray& field = QByteArrayLiteral("VmRSS:"))
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

int regularMembers()
{
    return shapeOf(currentBenchFile()).members - 100;
}

// Paints what is on screen now.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void OpenMemberWindow(benchmark::State& state)
{
    openBenchDatabase(Today);
    BenchTable::instance().row(QStringLiteral("member window: open to first screen")).goalMs = 100;
    BenchTable::instance().row(QStringLiteral("member window: then to the last member")).goalMs = 50;
    BenchTable::instance().row(QStringLiteral("member window: to a member Find returned")).goalMs = 50;
    BenchTable::Row& open = BenchTable::instance().row(QStringLiteral("member window: open to first screen"));
    BenchTable::Row& last = BenchTable::instance().row(QStringLiteral("member window: then to the last member"));
    BenchTable::Row& found = BenchTable::instance().row(QStringLiteral("member window: to a member Find returned"));
    // A member in the middle of the list, found by its name.
    const QString wanted = QStringLiteral("%1").arg(regularMembers() / 2, 5, 10, QLatin1Char('0'));
    const QString wantedName = Members::find(CounterConnection(), wanted)->name;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto window = std::make_unique<frmMember>();
        window->show();
        settle();
        const double ms = elapsedMs(timer);
        if (window->records()->rowCount() != regularMembers()) {
            state.SkipWithError("the list does not hold every regular member");
            return;
        }
        state.SetIterationTime(ms / 1000);
        open.samples << ms;
        if (residentWithWindow[int(currentBenchFile())] == 0)
            residentWithWindow[int(currentBenchFile())] = residentMegabytes();

        timer.restart();
        QTest::keyClick(window->list(), Qt::Key_End);
        settle();
        last.samples << elapsedMs(timer);
        if (window->currentRow() != regularMembers() - 1) {
            state.SkipWithError("End did not reach the last member");
            return;
        }

        // The search window picks the member; the time runs from its OK to the row shown.
        QTimer::singleShot(0, window.get(), [&] {
            auto* search = window->findChild<frmFindMem*>();
            search->Text1()->setText(wantedName);
            search->buttonClick(QStringLiteral("Find"));
            timer.restart();
            search->buttonClick(QStringLiteral("OK"));
        });
        window->button(QStringLiteral("Find"))->trigger();
        settle();
        found.samples << elapsedMs(timer);
        if (window->records()->text(window->currentRow(), 0) != wanted) {
            state.SkipWithError("Find did not go to the member");
            return;
        }
        window->close();
        window.reset();
        settle();
    }
}

void OpenMemberWindowFloor(benchmark::State& state)
{
    BenchTable::Row& open = BenchTable::instance().row(QStringLiteral("member window: open to first screen"));
    const QByteArray regular("0");
    const QByteArray list = (Members::regularMembersStatement(CounterConnection())).toUtf8();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        runBare("Select MemTypeID, MemTypeDesc From MemberType Where MemTypeID <> '00' Order By MemTypeID");
        benchmark::DoNotOptimize(runBare(list.constData(), {regular}));
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        open.floorSamples << ms;
    }
}

void NameSearch(benchmark::State& state, const Search& search)
{
    openBenchDatabase(Today);
    BenchTable::Row& row = BenchTable::instance().row(QString::fromUtf8(search.name));
    row.goalMs = 10;
    frmFindMem window;
    window.Text1()->setText(search.text);
    // Shown, as the operator sees it: a hidden list asks for its next screen at once.
    window.show();
    settle();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        window.buttonClick(QStringLiteral("Find"));
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        row.samples << ms;
    }
    state.counters["first_screen"] = window.results()->rowCount();
}

void NameSearchFloor(benchmark::State& state, const Search& search)
{
    BenchTable::Row& row = BenchTable::instance().row(QString::fromUtf8(search.name));
    const QByteArray pattern = (QLatin1Char('%') + search.text + QLatin1Char('%')).toUtf8();
    const QByteArray limit = QByteArray::number(ScreenRows);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(
            runBare("Select MemID, MemName From Member Where MemName Like ? Escape '\\' Order By MemName Limit ?",
                    {pattern, limit}));
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        row.floorSamples << ms;
    }
}

// Whether the search lists every member in the order of sortByName (QCollator, Thai) over the
// names in the plain scan's order: the members whose place differs, per file (-1: not run).
qsizetype orderMismatches[BenchTable::Files] = {-1, -1};
qsizetype orderChecked[BenchTable::Files] = {};

void NameOrderCheck(benchmark::State& state)
{
    openBenchDatabase(Today);
    for (auto _ : state) {
        QSqlQuery query = OpenRecordset(QStringLiteral("Select MemID, MemName From Member Order By MemName, rowid"));
        QList<FoundMember> scanned;
        while (query.next())
            scanned.append({query.value(0).toString(), query.value(1).toString().trimmed()});
        Members::sortByName(scanned);
        const QList<FoundMember> searched = Members::searchByName(CounterConnection(), QString());
        qsizetype mismatches = std::abs(scanned.size() - searched.size());
        for (qsizetype i = 0; i < std::min(scanned.size(), searched.size()); ++i) {
            if (scanned.at(i).id != searched.at(i).id)
                ++mismatches;
        }
        orderMismatches[int(currentBenchFile())] = mismatches;
        orderChecked[int(currentBenchFile())] = scanned.size();
        state.counters["members"] = double(scanned.size());
        state.counters["out_of_place"] = double(mismatches);
    }
}

QString busiestMember()
{
    static QString codes[BenchTable::Files];
    QString& code = codes[int(currentBenchFile())];
    if (code.isEmpty()) {
        openBenchDatabase(Today);
        code = SelectValue(QStringLiteral("Select StmCustID From Statement Where StmCustID <> '' Group By StmCustID"
                                          " Order By Count(*) Desc Limit 1"))
                   .toString();
    }
    return code;
}

void UsageHistory(benchmark::State& state)
{
    openBenchDatabase(Today);
    BenchTable::Row& row = BenchTable::instance().row(QStringLiteral("usage history, busiest member"));
    row.goalMs = 50;
    const QString code = busiestMember();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        frmHistory window;
        window.InitForm(code);
        window.show();
        settle();
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        row.samples << ms;
    }
}

void UsageHistoryFloor(benchmark::State& state)
{
    BenchTable::Row& row = BenchTable::instance().row(QStringLiteral("usage history, busiest member"));
    const QByteArray code = busiestMember().toUtf8();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const int rows = runBare("Select StmDate, StmComID, StmTimeIn, StmTimeOut, StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt"
                                 " From Statement Where StmCustID = ? Order By StmID",
                                 {code});
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        row.floorSamples << ms;
        state.counters["rentals"] = rows;
    }
}

// The first start after the upgrade, in a process of its own so that nothing else has touched its
// memory: the file at `path` (a fresh copy, whose members all wait for their place in name order),
// the member window opened and a member in the middle looked up by name, which places them all
// first. Prints the figures for the parent to show.
int firstStart(const QString& path)
{
    OpenDatabase(path, QString());
    if (!MemberNameOrder::needsUpdate(CounterConnection())) {
        std::printf("the members of the copy are already placed\n");
        return 1;
    }
    const QString regular = QStringLiteral("0");
    const int members =
        SelectValue(QStringLiteral("Select Count(*) From Member Where MemIsCard = ?"), {regular}).toInt();
    QSqlQuery middle = OpenRecordset(
        QStringLiteral(
            "Select MemID, MemName From Member Where MemIsCard = ? Order By MemID Limit 1 Offset ?"),
        {regular, members / 2});
    if (!middle.next())
        return 1;
    const QString wanted = middle.value(0).toString();
    const QString wantedName = middle.value(1).toString();
    auto window = std::make_unique<frmMember>();
    window->show();
    settle();
    const double opened = residentMegabytes();
    QElapsedTimer timer;
    double searched = 0;
    QTimer::singleShot(0, window.get(), [&] {
        auto* search = window->findChild<frmFindMem*>();
        search->Text1()->setText(wantedName);
        timer.start();
        search->buttonClick(QStringLiteral("Find"));
        searched = elapsedMs(timer);
        search->buttonClick(QStringLiteral("OK"));
    });
    window->button(QStringLiteral("Find"))->trigger();
    settle();
    if (window->records()->text(window->currentRow(), 0) != wanted ||
        MemberNameOrder::needsUpdate(CounterConnection())) {
        std::printf("the search did not place the members and find %s\n", qPrintable(wanted));
        return 1;
    }
    std::printf("%d %.1f %.1f %.1f %.0f\n", members, opened, residentMegabytes(),
                residentMegabytes(QByteArrayLiteral("VmHWM:")), searched);
    return 0;
}

// Runs firstStart() in a child process on a fresh copy of each file and prints what it measured.
void printFirstStarts(const QStringList& arguments)
{
    for (const BenchFile file : {BenchFile::BusyYear, BenchFile::TenYears}) {
        if (file == BenchFile::TenYears && arguments.contains(QStringLiteral("--busy-year-only")))
            break;
        setCurrentBenchFile(file);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--first-start"), busyYearDatabase(Today)});
        child.waitForFinished(-1);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        const char* name = file == BenchFile::BusyYear ? "busy year" : "ten years";
        if (child.exitCode() != 0 || figures.size() != 5) {
            std::printf("first start after the upgrade, %s: failed (%s)\n", name,
                        figures.join(' ').constData());
            continue;
        }
        std::printf(
            "first start after the upgrade, %s (%s members waiting): member window open %s MB; after the"
            " first search (which placed them, %s ms) %s MB, peak %s MB (VmRSS, VmHWM); goal <= 100 MB\n",
            name, figures[0].constData(), figures[1].constData(), figures[4].constData(),
            figures[2].constData(), figures[3].constData());
    }
}

} // namespace

BENCHMARK(OpenMemberWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(WindowRuns);
BENCHMARK(OpenMemberWindowFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(WindowRuns);
BENCHMARK_CAPTURE(NameSearch, oneHit, OneHit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SearchRuns);
BENCHMARK_CAPTURE(NameSearchFloor, oneHit, OneHit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SearchRuns);
BENCHMARK_CAPTURE(NameSearch, syllable, Syllable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SearchRuns);
BENCHMARK_CAPTURE(NameSearchFloor, syllable, Syllable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SearchRuns);
BENCHMARK_CAPTURE(NameSearch, twoLetters, TwoLetters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SearchRuns);
BENCHMARK_CAPTURE(NameSearchFloor, twoLetters, TwoLetters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SearchRuns);
BENCHMARK_CAPTURE(NameSearch, noHit, NoHit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SearchRuns);
BENCHMARK_CAPTURE(NameSearchFloor, noHit, NoHit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SearchRuns);
BENCHMARK_CAPTURE(NameSearch, shortNoHit, ShortNoHit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SearchRuns);
BENCHMARK_CAPTURE(NameSearchFloor, shortNoHit, ShortNoHit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SearchRuns);
BENCHMARK(NameOrderCheck)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(UsageHistory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(WindowRuns);
BENCHMARK(UsageHistoryFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(WindowRuns);

int main(int argc, char** argv)
{
    // A GUI benchmark that needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The step run alone on a file of one's own: bench_members --first-start COPY
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--first-start")); at > 0)
        return firstStart(arguments.value(at + 1));
    runOnBothFiles(argc, argv);
    std::printf("\nresident memory with the member window open (VmRSS): busy year %.1f MB, ten years %.1f MB;"
                " goal <= 100 MB\n",
                residentWithWindow[0], residentWithWindow[1]);
    std::printf("name order of the search against QCollator's (sortByName): busy year %lld of %lld members out of place,"
                " ten years %lld of %lld\n",
                qlonglong(orderMismatches[0]), qlonglong(orderChecked[0]), qlonglong(orderMismatches[1]),
                qlonglong(orderChecked[1]));
    printFirstStarts(arguments);
    return 0;
}
