// Reports over every day of the busy year and of the ten-year file. Each of the four reports from the
// Report command to its first page painted on screen, with the peak memory while it is open; then
// the jump to its last page; the income summary's query and layout; PDF export of the busy year's
// listing, in pages per second. The floors: the same queries through the bare sqlite3 API, and a
// bare QPdfWriter drawing the same texts from bare sqlite3 rows.
#include "benchtable.h"
#include "busyyear.h"
#include "desk/reports/frmreport.h"
#include "domain/shopsettings.h"
#include "paper/reportexport.h"
#include "paper/reportqueries.h"
#include "store/connection.h"
#include "store/database.h"
#include "widgets/reportpreview.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRadioButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const QDate Today(2026, 12, 12);
// Row names count options from 1: option 0 makes "report 1, whole file: command to first page".
QString firstPageRow(int option)
{
    return QStringLiteral("report %1, whole file: command to first page").arg(option + 1);
}

QString lastPageRow(int option)
{
    return QStringLiteral("report %1, whole file: then its last page").arg(option + 1);
}

// Every report covers every day of the file.
QDate firstDay()
{
    return firstBenchDay(Today);
}

// Gets each bench file's path from busyYearDatabase(Today) on first use and keeps it. An empty
// path marks a file not yet asked for.
QString databasePath()
{
    static QString paths[BenchTable::Files];
    QString& path = paths[int(currentBenchFile())];
    if (path.isEmpty())
        path = busyYearDatabase(Today);
    return path;
}

void openOurs()
{
    openBenchDatabase(Today);
}

// One temporary folder for the whole run. The two PDF benchmarks write their own file names into
// it.
QTemporaryDir& outputFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// Kilobytes of a line of /proc/self/status ("VmHWM", "VmRSS").
double statusMegabytes(const char* key)
{
    // Returns the value after key in megabytes. With key "VmHWM:" and the line "VmHWM:  204800
    // kB", mid skips the key and one more character, trimmed leaves "204800 kB", and its first
    // word gives 204800 / 1024 = 200. If the file cannot be opened or the key is absent, it
    // returns 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Starts the peak-memory count afresh (Linux: writing 5 to clear_refs resets VmHWM).
void resetPeakMemory()
{
    // If clear_refs cannot be opened, nothing is reset, and the peak read later still holds
    // whatever came before.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Per file and report option: peak memory (VmHWM) at the first page and after the last page.
double peakAtFirstPage[BenchTable::Files][4] = {};
// Indexed [file][option]. A zero means not yet measured: ReportFirstPage relies on it to record
// only its first pass, and main relies on it to skip reports that never ran.
double residentAtFirstPage[BenchTable::Files][4] = {};
double peakAfterLastPage[BenchTable::Files][4] = {};
// Pages per second of the last PdfExport and PdfExportFloor passes, printed by main after both
// files have run.
double pdfPagesPerSecond = 0;
double pdfFloorPagesPerSecond = 0;

// --- Floor: bare sqlite3 ----------------------------------------------------------------------

class BareDatabase
{
public:
    BareDatabase()
    {
        const QByteArray path = QFile::encodeName(databasePath());
        if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            std::abort();
    }
    ~BareDatabase() { sqlite3_close(m_db); }

    // Prepares sql and binds the range start and Today as yyyyMMdd texts to parameters 1 and 2.
    // Plain ? marks are numbered 1 and 2 in order, so every query here binds the same way. The
    // caller must finalize the returned statement. A failed prepare aborts.
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            std::abort();
        const QByteArray from = firstDay().toString(QStringLiteral("yyyyMMdd")).toLatin1();
        const QByteArray to = Today.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        sqlite3_bind_text(statement, 1, from.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, to.constData(), -1, SQLITE_TRANSIENT);
        return statement;
    }

    // Steps through every row, touching each column as a reader would.
    int readAll(const char* sql)
    {
        // sqlite3_column_text converts number columns to text, so each read pays the conversion a
        // printed listing needs.
        sqlite3_stmt* statement = prepare(sql);
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
            ++rows;
        }
        sqlite3_finalize(statement);
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
};

// Keeps one connection per bench file, opened on first use, so opening is never timed.
BareDatabase& bare()
{
    static std::unique_ptr<BareDatabase> db[BenchTable::Files];
    std::unique_ptr<BareDatabase>& current = db[int(currentBenchFile())];
    if (!current)
        current = std::make_unique<BareDatabase>();
    return *current;
}

// --- A report of the whole file from the command to the first page on screen -------------------

void ReportFirstPage(benchmark::State& state, int option)
{
    openOurs();
    // Indexes the memory tables: which file is open now.
    const int file = int(currentBenchFile());
    // Both rows made before either is held: adding a row may move the others.
    BenchTable::instance().row(firstPageRow(option)).goalMs = 1000;
    BenchTable::Row& last = BenchTable::instance().row(lastPageRow(option));
    BenchTable::Row& first = BenchTable::instance().row(firstPageRow(option));
    // The peak counts from here on, so the first-page figure covers only this benchmark's own
    // work.
    resetPeakMemory();
    for (auto _ : state) {
        // A fresh window each pass, set to the whole range and the report option before the click.
        FrmReport window(ShopSetup::DefaultName);
        window.dtpDate1()->setDate(firstDay());
        window.dtpDate2()->setDate(Today);
        window.option1(option)->setChecked(true);
        QElapsedTimer timer;
        // All the timing happens inside this handler, which is given the document the window
        // built. The preview lives only for the handler's call.
        window.setPreviewHandler([&](ReportDocument& document) {
            ReportPreview preview(document, &window);
            bool painted = false;
            QObject::connect(&preview, &ReportPreview::pagePainted, [&] { painted = true; });
            preview.show();
            // Pumps events in 5 ms slices until pagePainted fires or 30 seconds pass. A paint that
            // never comes therefore ends the wait instead of hanging, and the sample holds the
            // time waited.
            while (!painted && timer.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const double ms = elapsedMs(timer);
            state.SetIterationTime(ms / 1000);
            first.samples << ms;
            state.counters["pages"] = document.pageCount();
            // Only the first pass records memory at its first page. The peak is reset once before
            // the loop, so later passes start with it already raised.
            if (peakAtFirstPage[file][option] == 0) {
                peakAtFirstPage[file][option] = statusMegabytes("VmHWM:");
                residentAtFirstPage[file][option] = statusMegabytes("VmRSS:");
            }

            QElapsedTimer jump;
            jump.start();
            // Cleared before the jump, so only the new page's paint ends the second wait. The last
            // page's index is pageCount() - 1.
            painted = false;
            preview.showPage(document.pageCount() - 1);
            while (!painted && jump.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            last.samples << elapsedMs(jump);
            preview.close();
        });
        // Started only after the handler is set and the form filled, so the span runs from the
        // Report click through query, layout and first paint.
        timer.start();
        window.toolbarClick(QStringLiteral("Report"));
    }
    // Read after every pass, so this peak covers all passes up to their last pages.
    peakAfterLastPage[file][option] = statusMegabytes("VmHWM:");
    state.counters["peak_MB"] = peakAfterLastPage[file][option];
}

void ReportOneFirstPageFloor(benchmark::State& state)
{
    // Made first, then both held, the same order ReportFirstPage keeps, so no reference is taken
    // before the other row exists.
    BenchTable::instance().row(firstPageRow(0));
    BenchTable::Row& last = BenchTable::instance().row(lastPageRow(0));
    BenchTable::Row& first = BenchTable::instance().row(firstPageRow(0));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Report 1's first page needs the range's count and sums, plus its first 38 rows in the
        // report's order. 38 is also RowsPerPage in PdfExportFloor.
        bare().readAll("Select Count(*), Sum(StmAmt), Sum(StmDiscAmt), Sum(StmNetAmt) From qStmn1"
                       " Where StmDate Between ? And ?");
        bare().readAll("Select * From qStmn1 Where StmDate Between ? And ? Order By StmTimeIn, StmID Limit 38");
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        first.floorSamples << ms;
        // The last page of a sort order without an index: the whole order has to be read once.
        timer.restart();
        bare().readAll("Select StmID From qStmn1 Where StmDate Between ? And ? Order By StmTimeIn, StmID");
        last.floorSamples << elapsedMs(timer);
    }
}

// --- The income summary of the year --------------------------------------------------------------

void IncomeSummary(benchmark::State& state)
{
    // The row is judged against a 100 ms goal.
    openOurs();
    BenchTable::Row& row = BenchTable::instance().row(QStringLiteral("income summary, whole file: query + layout"));
    row.goalMs = 100;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Times OpenReport over the range and then asks for every page, so whatever page() does
        // for each page is counted.
        auto document = OpenReport(CounterConnection(), ReportKind::IncomeSummary, firstDay(), Today,
                                   QStringLiteral("bench"), Today);
        for (int page = 0; page < document->pageCount(); ++page)
            benchmark::DoNotOptimize(document->page(page));
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        row.samples << ms;
    }
}

void IncomeSummaryFloor(benchmark::State& state)
{
    BenchTable::Row& row = BenchTable::instance().row(QStringLiteral("income summary, whole file: query + layout"));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // One row per day with statements in the range: the latest StmTimeOut and three sums, in
        // day order.
        bare().readAll("Select StmDate, Max(StmTimeOut) As MaxOfStmTimeOut, Sum(StmAmt) As SumOfStmAmt,"
                       " Sum(StmDiscAmt) As SumOfStmDiscAmt, Sum(StmNetAmt) As SumOfStmNetAmt"
                       " From Statement Where StmDate Between ? And ? Group By StmDate Order By StmDate");
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        row.floorSamples << ms;
    }
}

// --- PDF export of the year's listing --------------------------------------------------------

// The PDF of the whole listing of ten years is some 100,000 pages: exported on the busy year only.
bool pdfOfThisFile(benchmark::State& state)
{
    // Only the busy year runs. On the other file the benchmark is marked skipped, and the caller
    // returns before its loop.
    if (currentBenchFile() == BenchFile::BusyYear)
        return true;
    state.SkipWithError("busy year only");
    return false;
}

void PdfExport(benchmark::State& state)
{
    if (!pdfOfThisFile(state))
        return;
    openOurs();
    BenchTable::Row& row = BenchTable::instance().row(QStringLiteral("PDF export, whole listing: ms a page"));
    row.goalRatio = 1.5;
    for (auto _ : state) {
        // Opened before the timer starts, so OpenReport's query is outside the timed span. Only
        // ExportReportPdf is timed.
        auto document = OpenReport(CounterConnection(), ReportKind::RentalsByTimeIn, firstDay(), Today,
                                   QStringLiteral("bench"), Today);
        QElapsedTimer timer;
        timer.start();
        const ReportOutput result = ExportReportPdf(*document, outputFolder().filePath(QStringLiteral("ours.pdf")));
        const double ms = elapsedMs(timer);
        // A failed export is reported as such, but its time and pages are still recorded below.
        if (result != ReportOutput::Done)
            state.SkipWithError("export failed");
        state.SetIterationTime(ms / 1000);
        // Samples are milliseconds per page: 5000 ms over 2000 pages gives 2.5 ms a page, and
        // pages per second from the same figures gives 400.
        row.samples << ms / document->pageCount();
        pdfPagesPerSecond = document->pageCount() / (ms / 1000);
        state.counters["pages"] = document->pageCount();
    }
}

// The same texts at the same places, drawn at their left edges without boxes or alignment, from
// rows read with bare sqlite3 and formatted by slicing the stored texts.
void PdfExportFloor(benchmark::State& state)
{
    if (!pdfOfThisFile(state))
        return;
    BenchTable::Row& row = BenchTable::instance().row(QStringLiteral("PDF export, whole listing: ms a page"));
    // Column positions come from the report's own layout and paper, so the floor's texts land
    // where the report puts them.
    const ReportLayout layout = ReportLayout::rep0001();
    const ReportPaper paper;
    constexpr int RowsPerPage = 38;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QPdfWriter writer(outputFolder().filePath(QStringLiteral("floor.pdf")));
        writer.setResolution(1440);
        // A margin-free page: paper.leftMargin and paper.topMargin are added to every position
        // below instead.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        QFont font(QStringLiteral("Garuda"));
        font.setPixelSize(160);
        painter.setFont(font);
        painter.setPen(QPen(Qt::black, 15));
        sqlite3_stmt* statement =
            bare().prepare("Select * From qStmn1 Where StmDate Between ? And ? Order By StmTimeIn, StmID");
        // Returns column c of the current row as text.
        auto column = [&](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)));
        };
        int pages = 0;
        // Starting at RowsPerPage makes the first row open the first page. After that, every 38th
        // row opens a new one.
        int onPage = RowsPerPage;
        int number = 0;
        // Counts the page and draws its header, column headings, rules and a footer with the page
        // number, then sets onPage back to 0.
        const auto startPage = [&] {
            // False only on the first call, because QPdfWriter already has its first page open
            // when painting begins.
            if (pages++ > 0)
                writer.newPage();
            painter.drawText(QPointF(paper.leftMargin + 165, paper.topMargin + 300), QStringLiteral("bench"));
            painter.drawText(QPointF(paper.leftMargin + 165, paper.topMargin + 700), QStringLiteral("title"));
            for (const ReportColumn& c : layout.columns)
                painter.drawText(QPointF(paper.leftMargin + c.headingBox.left, paper.topMargin + 1180), c.heading);
            painter.drawLine(paper.leftMargin, paper.topMargin + 405, paper.leftMargin + layout.width, paper.topMargin + 405);
            painter.drawLine(paper.leftMargin, paper.topMargin + 1260, paper.leftMargin + layout.width,
                             paper.topMargin + 1260);
            // The footer rule and texts sit 450 above the bottom of the printable area.
            const int footer = paper.topMargin + paper.printableHeight() - 450;
            painter.drawLine(paper.leftMargin, footer + 60, paper.leftMargin + layout.width, footer + 60);
            painter.drawText(QPointF(paper.leftMargin + 150, footer + 300), QStringLiteral("หน้า %1").arg(pages));
            painter.drawText(QPointF(paper.leftMargin + 8820, footer + 300), QStringLiteral("12/12/2569"));
            onPage = 0;
        };
        // Columns of qStmn1: StmID, StmDate, StmTimeIn, StmTimeOut, StmComID, StmCust, StmTime,
        // StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            if (onPage == RowsPerPage)
                startPage();
            // Stored times are sliced by position. For "YYYY-MM-DD hh:mm", the day is at 8, the
            // month at 5, the year at 0, the hour at 11 and the minute at 14, giving "DD/MM/YYYY
            // hh.mm".
            const QString in = column(2);
            const QString out = column(3);
            const QString date = out.mid(8, 2) + QLatin1Char('/') + out.mid(5, 2) + QLatin1Char('/') + out.left(4);
            // Ten texts in layout order. Column 7, StmTimeUse, is never drawn, and a discount of
            // "0" is left blank.
            const QString texts[] = {
                QString::number(++number),
                date,
                column(4),
                column(5),
                in.mid(8, 2) + QLatin1Char('/') + in.mid(5, 2) + QLatin1Char('/') + in.left(4) + QLatin1Char(' ') +
                    in.mid(11, 2) + QLatin1Char('.') + in.mid(14, 2),
                out.mid(11, 2) + QLatin1Char('.') + out.mid(14, 2),
                column(6),
                column(8),
                column(9) == QLatin1String("0") ? QString() : column(9),
                column(10),
            };
            // Each row's baseline: 1290 below the top margin, plus 360 per row already on the
            // page, plus 250. The third row, with onPage 2, lands at topMargin + 2260.
            const int top = paper.topMargin + 1290 + onPage * 360 + 250;
            for (int c = 0; c < layout.columns.size(); ++c) {
                if (!texts[c].isEmpty())
                    painter.drawText(QPointF(paper.leftMargin + layout.columns.at(c).box.left, top), texts[c]);
            }
            ++onPage;
        }
        sqlite3_finalize(statement);
        // Ending the painter finishes the PDF before the timer stops, so writing the file is
        // counted.
        painter.end();
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000);
        row.floorSamples << ms / pages;
        pdfFloorPagesPerSecond = pages / (ms / 1000);
        state.counters["pages"] = pages;
    }
}

} // namespace

// ReportFirstPage runs once per option, each capture passing the option number. Only report 1 has
// a floor.
BENCHMARK_CAPTURE(ReportFirstPage, byTimeIn, 0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(ReportOneFirstPageFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_CAPTURE(ReportFirstPage, byTimeOut, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ReportFirstPage, incomeSummary, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ReportFirstPage, cancelled, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(IncomeSummary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(IncomeSummaryFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(PdfExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PdfExportFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The result of runOnBothFiles is not used, and the program always exits with 0.
    runOnBothFiles(argc, argv);
    std::printf("\npeak memory (VmHWM, MB) with a report of the whole file open, goal <= 150 MB:\n");
    for (int file = 0; file < BenchTable::Files; ++file) {
        for (int option = 0; option < 4; ++option) {
            // Prints only reports that ran on that file. File 0 is named the busy year and any
            // other the ten years.
            if (peakAfterLastPage[file][option] > 0)
                std::printf("  %s, report %d: %.1f at its first page (resident %.1f), %.1f after its last page\n",
                            file == 0 ? "busy year" : "ten years", option + 1, peakAtFirstPage[file][option],
                            residentAtFirstPage[file][option], peakAfterLastPage[file][option]);
        }
    }
    // These figures come from the last PdfExport and PdfExportFloor passes. On a file other than
    // the busy year those benchmarks skip, so the printed figures are the ones kept from the busy
    // year's run.
    std::printf("PDF export of the last file's listing: %.0f pages/s; bare QPdfWriter: %.0f pages/s\n", pdfPagesPerSecond,
                pdfFloorPagesPerSecond);
    return 0;
}
