/*
 * Exercises the report layer end to end: value formatting, titles and periods, pagination of the
 * three layouts rep0001 to rep0003, the queries behind each ReportKind, and the PDF and CSV
 * exports. The database cases build a TestDatabase, insert rows into Statement or StatementDelete
 * through addRental and addCancelled, open a report with open() on the counter connection, and
 * read each page as a list of named items whose boxes are in twips. The pagination and large-row
 * cases feed ReportDocument directly from MemoryRowSource or RepeatedRowSource instead of a
 * database. The PDF cases run poppler command-line tools as child processes and skip themselves
 * when those tools are absent.
 */
#include "base/formatting.h"
#include "paper/receipt.h"
#include "paper/reportexport.h"
#include "paper/reportpdfwriter.h"
#include "paper/reportqueries.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"
#include "support/testdatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Registers both enums with the meta-type system so the data-driven cases can use them as QTest
// columns and read them back with QFETCH.
Q_DECLARE_METATYPE(ReportFormat)
Q_DECLARE_METATYPE(ReportKind)

namespace {

// Cafe name handed to every report opened through open(); rentalListingRowsAndTotals expects it
// back verbatim in lblCafeName.
const QString CafeName = QStringLiteral("ร้านเน็ตทดสอบ");
// Print date for every report; lblPrintDate shows it in the Buddhist era, 2005 + 543, as
// 30/09/2548.
const QDate PrintDate(2005, 9, 30);

// Builds a moment in 2005, in September unless a month is given, with seconds at zero; at(21, 9,
// 50) is 21/09/2005 09:50.
QDateTime at(int day, int hour, int minute, int month = 9)
{
    return QDateTime(QDate(2005, month, day), QTime(hour, minute));
}

// A paid rental as check-out writes it: dated on the day of payment.
void addRental(const QString& stmId, const QString& comId, const QString& custId, const QString& name,
               const QDateTime& in, const QDateTime& out, qint64 amount, qint64 discount = 0)
{
    // StmDate comes from the check-out date and StmTimeUse from MinutesElapsed. StmNetAmt is the
    // amount less the discount, so 1250 with 50 off stores 1200 net.
    ExecuteSql(QStringLiteral("Insert Into Statement (StmID, StmDate, StmCustID, StmCustName, StmComID, StmTimeIn,"
                              " StmTimeOut, StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt)"
                              " Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {stmId, DateToCode(out.date()), custId, name, comId, toDbMoment(in), toDbMoment(out),
                MinutesElapsed(in, out), amount, discount, amount - discount});
}

// A cancelled rental in StatementDelete, dated like a paid one by its check-out day, with a blank
// customer id, a fixed reason and no discount or net columns.
void addCancelled(const QString& stmId, const QString& comId, const QString& name, const QDateTime& in,
                  const QDateTime& out, qint64 amount)
{
    ExecuteSql(QStringLiteral("Insert Into StatementDelete (StmID, StmDate, StmCustID, StmCustName, StmComID,"
                              " StmTimeIn, StmTimeOut, StmTimeUse, StmAmt, StmResn)"
                              " Values (?, ?, '', ?, ?, ?, ?, ?, ?, '***')"),
               {stmId, DateToCode(out.date()), name, comId, toDbMoment(in), toDbMoment(out), MinutesElapsed(in, out),
                amount});
}

// n rentals on 21/09/2005, one a minute from 09:00, all of 10 baht; several share a check-in
// minute so that the order has ties to break.
void addManyRentals(int n)
{
    // All n inserts run inside one Transaction, which is committed after the loop.
    Transaction transaction;
    for (int i = 0; i < n; ++i) {
        // i / 3 puts three rentals in each check-in minute: i = 0..2 start at 09:00 and i = 3..5
        // at 09:01, so 40 rentals start between 09:00 and 09:13.
        const QDateTime in = at(21, 9, 0).addSecs(60 * (i / 3));
        // Statement ids count down from n, zero-padded to seven digits after 2005, so with n = 40
        // the first insert is 20050000040 and the last 20050000001. Stations cycle from 01 to 54.
        // Each customer name is ลูกค้า, a space and the index, which is the text the export case
        // counts.
        addRental(QStringLiteral("2005%1").arg(n - i, 7, 10, QLatin1Char('0')), QStringLiteral("%1").arg(i % 54 + 1, 2, 10, QLatin1Char('0')),
                  QString(), QStringLiteral("ลูกค้า %1").arg(i), in, in.addSecs(3600), 10);
    }
    transaction.commit();
}

// Opens a report of the given kind over the counter connection with the shared cafe name and print
// date; the cases below treat from and to as inclusive days.
std::unique_ptr<ReportDocument> open(ReportKind kind, QDate from, QDate to)
{
    return OpenReport(CounterConnection(), kind, from, to, CafeName, PrintDate);
}

// Every page, each read on its own.
QList<ReportPage> allPages(ReportDocument& document)
{
    QList<ReportPage> pages;
    for (int i = 0; i < document.pageCount(); ++i)
        pages << document.page(i);
    return pages;
}

// Gathers the texts of every item called name, page after page in order, so a column that crosses
// a page break reads as one list.
QStringList texts(const QList<ReportPage>& pages, const QString& name)
{
    QStringList result;
    for (const ReportPage& page : pages)
        result << page.texts(name);
    return result;
}

// Flattens each item into name|text|left,top,width,height, so two renderings of the same page
// compare equal only if both the text and the geometry match.
QStringList pageItemTexts(const ReportPage& page)
{
    QStringList result;
    for (const ReportItem& item : page.items)
        result << QStringLiteral("%1|%2|%3,%4,%5,%6")
                      .arg(item.name, item.text)
                      .arg(item.box.left())
                      .arg(item.box.top())
                      .arg(item.box.width())
                      .arg(item.box.height());
    return result;
}

// Runs a command-line tool on one file and returns its standard output. It returns an empty string
// when the tool does not finish within 30 seconds or exits non-zero, and the caller's pattern
// checks then fail.
QString runTool(const QString& tool, const QString& path)
{
    QProcess process;
    process.start(tool, {path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The same row as often as asked, made when read: a listing longer than any test could store.
class RepeatedRowSource final : public ReportRowSource
{
public:
    // Stores one row and a count and nothing else, so even a count of 100 million keeps a single
    // row in memory.
    RepeatedRowSource(ReportRow row, int count) : m_row(std::move(row)), m_count(count) {}
    int rowCount() const override { return m_count; }
    QList<Money> totals() const override { return {}; }
    QList<ReportRow> rows(int first, int count) override
    {
        // Returns copies of the row for the window asked for, clamped to what is left: with 100
        // rows, first 95 and count 10 give 5; a first at or past the end gives none.
        return QList<ReportRow>(std::clamp(m_count - first, 0, count), m_row);
    }
    std::unique_ptr<ReportRowCursor> cursor(int first) override
    {
        // The cursor hands out the same row until left reaches zero. It holds a reference to
        // m_row, so it must not outlive this source.
        struct Cursor final : ReportRowCursor
        {
            const ReportRow& row;
            int left;
            Cursor(const ReportRow& r, int n) : row(r), left(n) {}
            bool next(ReportRow& out) override
            {
                if (left <= 0)
                    return false;
                --left;
                out = row;
                return true;
            }
        };
        // Starts with m_count - first rows left; a first past the end makes left negative, and
        // next() then returns false at once.
        return std::make_unique<Cursor>(m_row, m_count - first);
    }

private:
    ReportRow m_row;
    int m_count;
};

// A rental row of rep0001 in the order its layout asks for the fields.
ReportRow listingRow()
{
    // Values keyed by field name, in any order; the loop below puts them in layout order.
    const QHash<QString, QVariant> values = {
        {QStringLiteral("StmTimeOut"), QStringLiteral("2005-09-21 10:30:00")},
        {QStringLiteral("StmComID"), QStringLiteral("07")},
        {QStringLiteral("StmCust"), QStringLiteral("ลูกค้า")},
        {QStringLiteral("StmTimeIn"), QStringLiteral("2005-09-21 09:00:00")},
        {QStringLiteral("StmTime"), QStringLiteral("01.30")},
        {QStringLiteral("StmAmt"), 30},
        {QStringLiteral("StmDiscAmt"), 0},
        {QStringLiteral("StmNetAmt"), 30},
    };
    ReportRow row;
    // Walks rep0001's own field list so the row lines up with its layout; a field missing from the
    // hash yields an invalid QVariant.
    for (const QString& field : ReportLayout::rep0001().fields())
        row << values.value(field);
    return row;
}

// A word of a PDF page as pdftotext finds it, in points from the page's top-left corner.
struct PdfWord
{
    QString text;
    QRectF box;
};

// Runs pdftotext -bbox, which writes each word as an element carrying its corners, and parses the
// output; returns an empty list when the tool fails or times out.
QList<PdfWord> pdfWords(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    // Captures 1 to 4 are xMin, yMin, xMax and yMax, and capture 5 is the word text as it appears
    // in the output.
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    auto matches = word.globalMatch(QString::fromUtf8(process.readAllStandardOutput()));
    while (matches.hasNext()) {
        const auto m = matches.next();
        // The top-left corner comes from the minimum values and the bottom-right from the maximum,
        // giving a rectangle in points.
        words << PdfWord{m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))};
    }
    return words;
}

} // namespace

// QtTest runs the private slots in declaration order, and each name_data slot supplies the rows
// for the slot of the same name.
class TestReports : public QObject
{
    Q_OBJECT
private slots:
    void valueFormats_data();
    void valueFormats();
    void titles_data();
    void titles();
    void rangeGivenBackwardsIsExchanged();

    void pagesKeepRowsInsideTheirBands_data();
    void pagesKeepRowsInsideTheirBands();
    void firstPageCarriesTheReportHeader();

    void rentalListingOrder_data();
    void rentalListingOrder();
    void rentalListingRowsAndTotals();
    void rentalPaidAfterMidnightBelongsToItsPaymentDay();
    void zeroDiscountIsBlankAndZeroRentIsZero();
    void emptyRangeShowsHeadingsAndZeroTotals_data();
    void emptyRangeShowsHeadingsAndZeroTotals();
    void incomeSummaryHasOneLinePerDayWithRows();
    void cancelledListingInStatementOrder();
    void pageFooterCountsPages();
    void pagesReadAloneMatchPagesReadInOnePass();

    void pdfHasEveryPageAndEmbedsTheThaiFont();
    void pdfTextIsTheTextLaidOut();
    void pdfEmbedsOnlyTheGlyphsDrawn_data();
    void pdfEmbedsOnlyTheGlyphsDrawn();
    void rowNumbersStayInTheirColumn_data();
    void rowNumbersStayInTheirColumn();
    void cancelledPdfLeavesTheOldFile();
    void csvHoldsTheRowsForASpreadsheet();
    void csvToAMissingFolderFails();
    void exportsKeepEveryRowWhileTheCounterWorks_data();
    void exportsKeepEveryRowWhileTheCounterWorks();
};

// Cases for FormatReportValue. Moments are given as text in the yyyy-MM-dd HH:mm:ss form, and
// amounts as numbers or numeric text.
void TestReports::valueFormats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<ReportFormat>("format");
    QTest::addColumn<QString>("expected");
    const QVariant moment = QStringLiteral("2005-09-21 14:05:33");
    // Column dates keep the Gregorian year, unlike titles. DateTime drops the seconds and puts a
    // dot between hour and minute.
    QTest::newRow("date keeps the Gregorian year") << moment << ReportFormat::Date << QStringLiteral("21/09/2005");
    QTest::newRow("date and time") << moment << ReportFormat::DateTime << QStringLiteral("21/09/2005 14.05");
    QTest::newRow("time of day, 24-hour") << QVariant(QStringLiteral("2005-09-21 09:40:00")) << ReportFormat::Time
                                          << QStringLiteral("09.40");
    // An invalid QVariant, an impossible day or hour, and text not in the database form all format
    // to an empty string rather than failing.
    QTest::newRow("no moment") << QVariant() << ReportFormat::DateTime << QString();
    // A bare yyyy-MM-dd date is read as midnight of that day.
    QTest::newRow("a date alone is midnight") << QVariant(QStringLiteral("2005-09-21")) << ReportFormat::DateTime
                                              << QStringLiteral("21/09/2005 00.00");
    QTest::newRow("no such day") << QVariant(QStringLiteral("2005-02-30 10:00:00")) << ReportFormat::Date << QString();
    QTest::newRow("no such hour") << QVariant(QStringLiteral("2005-09-21 24:00:00")) << ReportFormat::Time << QString();
    QTest::newRow("not a moment") << QVariant(QStringLiteral("21/09/2005")) << ReportFormat::Date << QString();
    // Amounts round to whole baht with halves away from zero, then take comma groups: 12.5 gives
    // 13, -12.5 gives -13 and "1234.4" gives 1,234.
    QTest::newRow("amount 0 shows 0") << QVariant(0) << ReportFormat::Amount << QStringLiteral("0");
    QTest::newRow("amount grouped") << QVariant(1234567) << ReportFormat::Amount << QStringLiteral("1,234,567");
    QTest::newRow("amount half rounds up") << QVariant(12.5) << ReportFormat::Amount << QStringLiteral("13");
    QTest::newRow("amount as decimal text") << QVariant(QStringLiteral("1234.4")) << ReportFormat::Amount
                                            << QStringLiteral("1,234");
    QTest::newRow("negative amount") << QVariant(-1500) << ReportFormat::Amount << QStringLiteral("-1,500");
    QTest::newRow("negative half rounds away") << QVariant(-12.5) << ReportFormat::Amount << QStringLiteral("-13");
    // Rounding comes before grouping, so 999999.5 becomes 1000000 and gains a group: 1,000,000.
    QTest::newRow("rounding carries a group") << QVariant(999999.5) << ReportFormat::Amount
                                              << QStringLiteral("1,000,000");
    // -0.4 rounds to zero and prints 0 with no minus sign.
    QTest::newRow("tiny negative is 0") << QVariant(-0.4) << ReportFormat::Amount << QStringLiteral("0");
    // AmountBlank prints nothing for any value that rounds to zero, so 0.4 is blank while 2500
    // still shows 2,500.
    QTest::newRow("blank format: 0 shows nothing") << QVariant(0) << ReportFormat::AmountBlank << QString();
    QTest::newRow("blank format: under half a baht") << QVariant(0.4) << ReportFormat::AmountBlank << QString();
    QTest::newRow("blank format: a value") << QVariant(2500) << ReportFormat::AmountBlank << QStringLiteral("2,500");
    // Text values lose their surrounding blanks.
    QTest::newRow("text trimmed") << QVariant(QStringLiteral(" 07 ")) << ReportFormat::Text << QStringLiteral("07");
}

void TestReports::valueFormats()
{
    QFETCH(QVariant, value);
    QFETCH(ReportFormat, format);
    QFETCH(QString, expected);
    QCOMPARE(FormatReportValue(value, format), expected);
}

// Title cases. Dates in titles use the Buddhist era, so 2005 becomes 2548. One day takes the
// single-day wording and a range takes the from-to wording, and the two listing kinds append their
// sort order.
void TestReports::titles_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("title");
    const QDate day(2005, 9, 21);
    QTest::newRow("1, one day") << ReportKind::RentalsByTimeIn << day << day
                                << QStringLiteral("รายงานค่าเช่าเครื่อง  ประจำวันที่ 21/09/2548  (จัดเรียงตามเวลาที่เข้า)");
    QTest::newRow("2, a range") << ReportKind::RentalsByTimeOut << QDate(2005, 9, 20) << QDate(2005, 9, 25)
                                << QStringLiteral("รายงานค่าเช่าเครื่อง  ระหว่างวันที่ 20/09/2548  ถึง  วันที่ 25/09/2548"
                                                  "  (จัดเรียงตามเวลาที่ออก)");
    QTest::newRow("3, one day") << ReportKind::IncomeSummary << day << day
                                << QStringLiteral("รายงานสรุปรายได้  ประจำวันที่ 21/09/2548");
    QTest::newRow("4, a range, no blank after the prefix")
        << ReportKind::Cancelled << QDate(2005, 9, 1) << QDate(2005, 9, 30)
        << QStringLiteral("รายงานการลบรายการระหว่างวันที่ 01/09/2548  ถึง  วันที่ 30/09/2548");
    // Each end converts its own year: 31/12/2005 becomes 31/12/2548 and 01/01/2006 becomes
    // 01/01/2549.
    QTest::newRow("across the new year") << ReportKind::IncomeSummary << QDate(2005, 12, 31) << QDate(2006, 1, 1)
                                         << QStringLiteral("รายงานสรุปรายได้  ระหว่างวันที่ 31/12/2548  ถึง  วันที่ 01/01/2549");
}

void TestReports::titles()
{
    QFETCH(ReportKind, kind);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, title);
    QCOMPARE(ReportTitle(kind, from, to), title);
}

// NormaliseReportRange swaps a from that is later than to and sets exchanged so the caller can
// tell. An equal pair is left as it is and reads as a single day.
void TestReports::rangeGivenBackwardsIsExchanged()
{
    const ReportRange backwards = NormaliseReportRange(QDate(2005, 9, 25), QDate(2005, 9, 20));
    QVERIFY(backwards.exchanged);
    QCOMPARE(backwards.from, QDate(2005, 9, 20));
    QCOMPARE(backwards.to, QDate(2005, 9, 25));
    QCOMPARE(ReportPeriodText(backwards.from, backwards.to),
             QStringLiteral("ระหว่างวันที่ 20/09/2548  ถึง  วันที่ 25/09/2548"));

    const ReportRange sameDay = NormaliseReportRange(QDate(2005, 9, 21), QDate(2005, 9, 21));
    QVERIFY(!sameDay.exchanged);
    QCOMPARE(ReportPeriodText(sameDay.from, sameDay.to), QStringLiteral("ประจำวันที่ 21/09/2548"));
}

// 17 row counts for each of the three layouts, 51 cases in all.
void TestReports::pagesKeepRowsInsideTheirBands_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("rows");
    // Around the numbers where a page fills and the totals have to move to a page of their own.
    for (int layout : {1, 2, 3}) {
        for (int rows : {0, 1, 36, 37, 38, 39, 46, 47, 48, 49, 75, 76, 77, 95, 96, 97, 200})
            QTest::addRow("rep000%d, %d rows", layout, rows) << layout << rows;
    }
}

// Runs a layout over synthetic rows through MemoryRowSource and checks every page's geometry
// against the paper and the pagination.
void TestReports::pagesKeepRowsInsideTheirBands()
{
    QFETCH(int, layout);
    QFETCH(int, rows);
    const ReportLayout definition =
        layout == 1 ? ReportLayout::rep0001() : layout == 2 ? ReportLayout::rep0002() : ReportLayout::rep0003();
    const QStringList fields = definition.fields();
    QList<ReportRow> data;
    for (int i = 0; i < rows; ++i) {
        // Every cell is 1, because only the number of rows matters here.
        ReportRow row(fields.size(), QVariant(1));
        data << row;
    }
    QList<int> totalIndexes;
    // MemoryRowSource receives the position of each total's field within the row; indexOf yields
    // -1 for a field that is not in the list.
    for (const ReportTotal& total : definition.totals)
        totalIndexes << int(fields.indexOf(total.field));
    ReportDocument document(definition, std::make_unique<MemoryRowSource>(data, totalIndexes), CafeName,
                            QStringLiteral("title"), PrintDate);
    const ReportPaper paper = document.paper();
    // The page footer's top edge; no detail row and no report footer item may reach below it.
    const int footerTop = document.pagination().pageFooterTop();

    int nextRow = 0;
    int reportFooters = 0;
    const QList<ReportPage> pages = allPages(document);
    for (const ReportPage& page : pages) {
        // Each page must carry the same total page count as the document.
        QCOMPARE(page.pageCount, document.pageCount());
        int lowestBody = 0;
        for (const ReportItem& item : page.items) {
            // Items must fit across within the paper width less the left margin, and down within
            // the printable height, in page coordinates starting at zero.
            QVERIFY2(item.box.left() >= 0 && item.box.left() + item.box.width() <= paper.width - paper.leftMargin,
                     qPrintable(item.name));
            QVERIFY(item.box.top() >= 0 && item.box.top() + item.box.height() <= paper.printableHeight());
            // Only the detail rows and the report footer are measured against the page footer; the
            // header bands are not.
            if (item.band == ReportBand::Detail || item.band == ReportBand::ReportFooter)
                lowestBody = std::max(lowestBody, item.box.top() + item.box.height());
        }
        // Nothing of the rows or the totals runs into the page footer.
        QVERIFY2(lowestBody <= footerTop, qPrintable(QStringLiteral("page %1").arg(page.index + 1)));
        // The number of rows on this page is the number of items in the layout's first column.
        const int rowsOnPage = int(page.texts(definition.columns.first().name).size());
        for (int r = 0; r < rowsOnPage; ++r) {
            // Each row exactly once, in order, one band height below the previous.
            const ReportItem* first = page.find(definition.columns.first().name, nextRow);
            QVERIFY(first);
            // Rows start at the page's body top and step by rowHeight, each item centred in its
            // band with integer halving; for example, a 285-high item in a 360 band sits 37 below
            // the band top.
            QCOMPARE(first->box.top(), document.pagination().bodyTop(page.index) + r * definition.rowHeight +
                                           (definition.rowHeight - first->box.height()) / 2);
            ++nextRow;
        }
        // lblTotal belongs to the report footer and must appear once, on the final page.
        if (page.find(QStringLiteral("lblTotal"))) {
            ++reportFooters;
            QCOMPARE(page.index, document.pageCount() - 1);
        }
    }
    // Every row was placed exactly once, so the running index ends at the row count.
    QCOMPARE(nextRow, rows);
    QCOMPARE(reportFooters, 1);
    // No page of its own for the totals when they fit under the last row.
    const ReportPage& last = pages.last();
    // When the last page holds only the totals, the page before it must have been too full: its
    // used height plus the report footer height would cross the footer top.
    if (last.bandItems(ReportBand::Detail).isEmpty() && pages.size() > 1) {
        const int lastRowPage = pages.size() - 2;
        const int used = document.pagination().bodyTop(lastRowPage) +
                         document.pagination().rowsOn(lastRowPage) * definition.rowHeight;
        QVERIFY(used + definition.reportFooterHeight > footerTop);
    }
}

void TestReports::firstPageCarriesTheReportHeader()
{
    TestDatabase db;
    // 40 rentals overflow the first page, which gives two pages.
    addManyRentals(40);
    auto document = open(ReportKind::RentalsByTimeIn, QDate(2005, 9, 21), QDate(2005, 9, 21));
    QCOMPARE(document->pageCount(), 2);
    const ReportPage first = document->page(0);
    const ReportPage second = document->page(1);
    // The 30-twip report header pushes the first page's header down; later pages start at the top.
    QCOMPARE(first.find(QStringLiteral("lblCafeName"))->box, QRect(165, 30, 5460, 375));
    QCOMPARE(first.find(QStringLiteral("lblTitle"))->box, QRect(165, 450, 10260, 345));
    QCOMPARE(second.find(QStringLiteral("lblCafeName"))->box, QRect(165, 0, 5460, 375));
    QCOMPARE(second.find(QStringLiteral("lblTitle"))->box, QRect(165, 420, 10260, 345));
    QList<int> rules;
    // The rule items of page two's header lie at 405 and 1260.
    for (const ReportItem* item : second.bandItems(ReportBand::PageHeader)) {
        if (item->kind == ReportItem::Rule)
            rules << item->box.top();
    }
    QCOMPARE(rules, (QList<int>{405, 1260}));
    // Row index 38, the 39th rental, opens page two: its top is the body top of 1290 plus a 45
    // offset inside the row band, so page one held 38 rows.
    QCOMPARE(second.find(QStringLiteral("txtRecNo"), 38)->box.top(), 1290 + 45);

    // The print date label is right-aligned in a box from 8820 to 10440 and shows the Buddhist
    // year.
    const ReportItem* printDate = first.find(QStringLiteral("lblPrintDate"));
    QCOMPARE(printDate->box.left(), 8820);
    QCOMPARE(printDate->box.width(), 1620);
    QCOMPARE(printDate->alignment, Qt::AlignRight);
    QCOMPARE(printDate->text, QStringLiteral("30/09/2548"));
}

// Ordered by check-in, the three rentals below are 03 (09:00), 01 (10:00) and 02 (10:30); ordered
// by check-out, they are 01 (11:00), 02 (11:30) and 03 (12:00).
void TestReports::rentalListingOrder_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<QStringList>("stations");
    QTest::newRow("1: by time in") << ReportKind::RentalsByTimeIn
                                   << QStringList{QStringLiteral("03"), QStringLiteral("01"), QStringLiteral("02")};
    QTest::newRow("2: by time out") << ReportKind::RentalsByTimeOut
                                    << QStringList{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")};
}

void TestReports::rentalListingOrder()
{
    QFETCH(ReportKind, kind);
    QFETCH(QStringList, stations);
    TestDatabase db;
    // Statement numbers follow the payments; the longest rental began first and ended last.
    addRental(QStringLiteral("20050000001"), QStringLiteral("01"), QString(), QStringLiteral("ก"), at(21, 10, 0),
              at(21, 11, 0), 20);
    addRental(QStringLiteral("20050000002"), QStringLiteral("02"), QString(), QStringLiteral("ข"), at(21, 10, 30),
              at(21, 11, 30), 20);
    addRental(QStringLiteral("20050000003"), QStringLiteral("03"), QString(), QStringLiteral("ค"), at(21, 9, 0),
              at(21, 12, 0), 60);
    auto document = open(kind, QDate(2005, 9, 21), QDate(2005, 9, 21));
    // Both listing kinds share the rep0001 layout and differ only in their sort.
    QCOMPARE(document->layout().name, QStringLiteral("rep0001"));
    const ReportPage page = document->page(0);
    QCOMPARE(page.texts(QStringLiteral("txtComID")), stations);
    // Record numbers count the rows as shown, 1, 2, 3, whatever the sort.
    QCOMPARE(page.texts(QStringLiteral("txtRecNo")), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

void TestReports::rentalListingRowsAndTotals()
{
    TestDatabase db;
    addRental(QStringLiteral("20050000001"), QStringLiteral("07"), QStringLiteral("00012"), QStringLiteral("สมชาย ใจดี"),
              at(21, 9, 50), at(21, 11, 5), 1250, 50);
    addRental(QStringLiteral("20050000002"), QStringLiteral("12"), QString(), QStringLiteral("walk-in"), at(21, 13, 0),
              at(21, 13, 40), 14);
    addRental(QStringLiteral("20050000003"), QStringLiteral("03"), QString(), QStringLiteral("มานี"), at(21, 14, 0),
              at(21, 16, 30), 50, 10);
    // Outside the range on both sides.
    addRental(QStringLiteral("20050000004"), QStringLiteral("03"), QString(), QStringLiteral("x"), at(20, 9, 0),
              at(20, 10, 0), 999);
    addRental(QStringLiteral("20050000005"), QStringLiteral("03"), QString(), QStringLiteral("y"), at(22, 9, 0),
              at(22, 10, 0), 999);

    auto document = open(ReportKind::RentalsByTimeIn, QDate(2005, 9, 21), QDate(2005, 9, 21));
    // Only the three rentals paid on the 21st become rows.
    QCOMPARE(document->rowCount(), 3);
    QCOMPARE(document->pageCount(), 1);
    const ReportPage page = document->page(0);
    QCOMPARE(page.find(QStringLiteral("lblCafeName"))->text, CafeName);
    QCOMPARE(page.find(QStringLiteral("lblTitle"))->text,
             QStringLiteral("รายงานค่าเช่าเครื่อง  ประจำวันที่ 21/09/2548  (จัดเรียงตามเวลาที่เข้า)"));

    // Reads the first row column by column through find with row index 0.
    QStringList first;
    for (const QString& name : {QStringLiteral("txtRecNo"), QStringLiteral("txtDate"), QStringLiteral("txtComID"),
                                QStringLiteral("txtCust"), QStringLiteral("txtTimeIn"), QStringLiteral("txtTimeOut"),
                                QStringLiteral("txtTime"), QStringLiteral("txtAmt"), QStringLiteral("txtDiscAmt"),
                                QStringLiteral("txtNetAmt")})
        first << page.find(name, 0)->text;
    // Gregorian dates in the columns while the title has the Buddhist era.
    QCOMPARE(first, (QStringList{QStringLiteral("1"), QStringLiteral("21/09/2005"), QStringLiteral("07"),
                                 QStringLiteral("00012 สมชาย ใจดี"), QStringLiteral("21/09/2005 09.50"),
                                 QStringLiteral("11.05"), QStringLiteral("01.15"), QStringLiteral("1,250"),
                                 QStringLiteral("50"), QStringLiteral("1,200")}));
    // A rental without a customer id shows the name alone, where the first row showed the id, a
    // space and then the name.
    QCOMPARE(page.texts(QStringLiteral("txtCust")).at(1), QStringLiteral("walk-in"));

    // One grand-total line under the rows.
    QCOMPARE(page.texts(QStringLiteral("lblTotal")), QStringList{QStringLiteral("รวมทั้งหมด")});
    // Totals: rent 1250 + 14 + 50 = 1314, discount 50 + 10 = 60, net 1200 + 14 + 40 = 1254.
    QCOMPARE(page.find(QStringLiteral("txtTotalAmt"))->text, QStringLiteral("1,314"));
    QCOMPARE(page.find(QStringLiteral("txtTotalDiscAmt"))->text, QStringLiteral("60"));
    QCOMPARE(page.find(QStringLiteral("txtTotalNetAmt"))->text, QStringLiteral("1,254"));
    // The total line sits under the rows: 30 for the report header, 1290 to the body top, three
    // rows of 360, and a further 165.
    QCOMPARE(page.find(QStringLiteral("txtTotalAmt"))->box, QRect(8160, 30 + 1290 + 3 * 360 + 165, 750, 285));
    // The total label starts at 5010 in rep0001, while the cancelled listing places it at 6435.
    QCOMPARE(page.find(QStringLiteral("lblTotal"))->box.left(), 5010);
}

void TestReports::rentalPaidAfterMidnightBelongsToItsPaymentDay()
{
    TestDatabase db;
    // The rental runs from 23:30 on the 20th to 00:45 on the 21st, so its StmDate is the 21st.
    addRental(QStringLiteral("20050000001"), QStringLiteral("05"), QString(), QStringLiteral("ดึก"), at(20, 23, 30),
              at(21, 0, 45), 25);
    // Both the listing and the summary count it on the 21st only, the day written at check-out.
    for (ReportKind kind : {ReportKind::RentalsByTimeIn, ReportKind::IncomeSummary}) {
        QCOMPARE(open(kind, QDate(2005, 9, 20), QDate(2005, 9, 20))->rowCount(), 0);
        QCOMPARE(open(kind, QDate(2005, 9, 21), QDate(2005, 9, 21))->rowCount(), 1);
    }
    const ReportPage page = open(ReportKind::RentalsByTimeIn, QDate(2005, 9, 21), QDate(2005, 9, 21))->page(0);
    QCOMPARE(page.find(QStringLiteral("txtDate"), 0)->text, QStringLiteral("21/09/2005"));
    // Time in keeps its own date, the 20th, because DateTime shows the day; 75 minutes of use
    // prints as 01.15.
    QCOMPARE(page.find(QStringLiteral("txtTimeIn"), 0)->text, QStringLiteral("20/09/2005 23.30"));
    QCOMPARE(page.find(QStringLiteral("txtTime"), 0)->text, QStringLiteral("01.15"));
}

void TestReports::zeroDiscountIsBlankAndZeroRentIsZero()
{
    TestDatabase db;
    // A rental that starts and ends at 09:00 with no charge.
    addRental(QStringLiteral("20050000001"), QStringLiteral("01"), QString(), QStringLiteral("ฟรี"), at(21, 9, 0),
              at(21, 9, 0), 0);
    for (ReportKind kind : {ReportKind::RentalsByTimeIn, ReportKind::IncomeSummary}) {
        const ReportPage page = open(kind, QDate(2005, 9, 21), QDate(2005, 9, 21))->page(0);
        // Amount columns print 0 while discount columns use the blank format and print nothing, in
        // rows and totals alike, for both rep0001 and rep0003.
        QCOMPARE(page.find(QStringLiteral("txtAmt"), 0)->text, QStringLiteral("0"));
        QCOMPARE(page.find(QStringLiteral("txtDiscAmt"), 0)->text, QString());
        QCOMPARE(page.find(QStringLiteral("txtNetAmt"), 0)->text, QStringLiteral("0"));
        QCOMPARE(page.find(QStringLiteral("txtTotalAmt"))->text, QStringLiteral("0"));
        QCOMPARE(page.find(QStringLiteral("txtTotalDiscAmt"))->text, QString());
    }
}

// Gives the expected captions per layout, then the texts of the txtTotal items in footer order:
// rep0001 and rep0003 show rent, a blank discount and net, and rep0002 shows its one amount.
void TestReports::emptyRangeShowsHeadingsAndZeroTotals_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QStringList>("totals");
    const QString zero = QStringLiteral("0");
    QTest::newRow("rep0001") << ReportKind::RentalsByTimeOut
                             << QStringList{QStringLiteral("ลำดับ"), QStringLiteral("วันที่"), QStringLiteral("เครื่อง"),
                                            QStringLiteral("ลูกค้า"), QStringLiteral("เวลาเข้า"), QStringLiteral("เวลาออก"),
                                            QStringLiteral("เวลาใช้"), QStringLiteral("เป็นเงิน"), QStringLiteral("ส่วนลด"),
                                            QStringLiteral("เป็นเงิน")}
                             << QStringList{zero, QString(), zero};
    QTest::newRow("rep0002") << ReportKind::Cancelled
                             << QStringList{QStringLiteral("ลำดับ"), QStringLiteral("วันที่"), QStringLiteral("เครื่อง"),
                                            QStringLiteral("ลูกค้า"), QStringLiteral("เวลาเข้า"),
                                            QStringLiteral("เวลายกเลิก"), QStringLiteral("เวลาที่ใช้"),
                                            QStringLiteral("เป็นเงิน")}
                             << QStringList{zero};
    QTest::newRow("rep0003") << ReportKind::IncomeSummary
                             << QStringList{QStringLiteral("วันที่"), QStringLiteral("ค่าเช่าเครื่อง"),
                                            QStringLiteral("ส่วนลด"), QStringLiteral("สุทธิ")}
                             << QStringList{zero, QString(), zero};
}

void TestReports::emptyRangeShowsHeadingsAndZeroTotals()
{
    QFETCH(ReportKind, kind);
    QFETCH(QStringList, headings);
    QFETCH(QStringList, totals);
    TestDatabase db;
    // A rental on the 20th only, so the 21st has no rows even though the table is not empty.
    addRental(QStringLiteral("20050000001"), QStringLiteral("01"), QString(), QStringLiteral("อื่น"), at(20, 9, 0),
              at(20, 10, 0), 20);
    auto document = open(kind, QDate(2005, 9, 21), QDate(2005, 9, 21));
    // An empty report still has one page, with its headings and a report footer.
    QCOMPARE(document->pageCount(), 1);
    const ReportPage page = document->page(0);
    QVERIFY(page.bandItems(ReportBand::Detail).isEmpty());
    QStringList shown;
    QStringList sums;
    for (const ReportItem* item : page.bandItems(ReportBand::PageHeader)) {
        // Column captions are the unnamed text items of the page header; named ones such as
        // lblCafeName are left out.
        if (item->kind == ReportItem::Text && item->name.isEmpty())
            shown << item->text;
    }
    for (const ReportItem* item : page.bandItems(ReportBand::ReportFooter)) {
        // Total values are the footer items whose names begin with txtTotal.
        if (item->name.startsWith(QLatin1String("txtTotal")))
            sums << item->text;
    }
    QCOMPARE(shown, headings);
    QCOMPARE(sums, totals);
    // The page label reads page 1 of 1.
    QCOMPARE(page.find(QStringLiteral("lblPage"))->text, QStringLiteral("หน้า 1/1"));
}

void TestReports::incomeSummaryHasOneLinePerDayWithRows()
{
    TestDatabase db;
    // Three days asked for; rentals paid on the 20th and the 22nd only, written out of date order.
    addRental(QStringLiteral("20050000001"), QStringLiteral("01"), QString(), QStringLiteral("ก"), at(22, 8, 0),
              at(22, 9, 10), 1500, 100);
    addRental(QStringLiteral("20050000002"), QStringLiteral("02"), QString(), QStringLiteral("ข"), at(20, 20, 0),
              at(20, 22, 40), 40);
    addRental(QStringLiteral("20050000003"), QStringLiteral("03"), QString(), QStringLiteral("ค"), at(20, 9, 0),
              at(20, 10, 0), 20, 5);
    addRental(QStringLiteral("20050000004"), QStringLiteral("04"), QString(), QStringLiteral("ง"), at(22, 9, 0),
              at(22, 23, 59), 280);
    addRental(QStringLiteral("20050000005"), QStringLiteral("05"), QString(), QStringLiteral("จ"), at(23, 9, 0),
              at(23, 10, 0), 20);

    // Gives one row per payment day. The 20th has 40 + 20 = 60 rent, 5 off and 55 net; the 22nd
    // has 1500 + 280 = 1780, 100 off and 1680 net. The 21st has no rentals and gets no line, and
    // the 23rd lies past the range.
    auto document = open(ReportKind::IncomeSummary, QDate(2005, 9, 20), QDate(2005, 9, 22));
    QCOMPARE(document->layout().name, QStringLiteral("rep0003"));
    const ReportPage page = document->page(0);
    QCOMPARE(page.texts(QStringLiteral("txtDate")), (QStringList{QStringLiteral("20/09/2005"), QStringLiteral("22/09/2005")}));
    QCOMPARE(page.texts(QStringLiteral("txtAmt")), (QStringList{QStringLiteral("60"), QStringLiteral("1,780")}));
    QCOMPARE(page.texts(QStringLiteral("txtDiscAmt")), (QStringList{QStringLiteral("5"), QStringLiteral("100")}));
    QCOMPARE(page.texts(QStringLiteral("txtNetAmt")), (QStringList{QStringLiteral("55"), QStringLiteral("1,680")}));
    // Grand totals: 60 + 1780 = 1840, 5 + 100 = 105 and 55 + 1680 = 1735.
    QCOMPARE(page.find(QStringLiteral("txtTotalAmt"))->text, QStringLiteral("1,840"));
    QCOMPARE(page.find(QStringLiteral("txtTotalDiscAmt"))->text, QStringLiteral("105"));
    QCOMPARE(page.find(QStringLiteral("txtTotalNetAmt"))->text, QStringLiteral("1,735"));
    // Day lines follow each other at the group footer's height.
    QCOMPARE(page.find(QStringLiteral("txtDate"), 1)->box.top() - page.find(QStringLiteral("txtDate"), 0)->box.top(),
             285);
}

void TestReports::cancelledListingInStatementOrder()
{
    TestDatabase db;
    // Two cancellations written in reverse id order, plus a paid rental that must not appear in
    // this report.
    addCancelled(QStringLiteral("20050000002"), QStringLiteral("09"), QStringLiteral("สอง"), at(21, 8, 0),
                 at(21, 8, 30), 10);
    addCancelled(QStringLiteral("20050000001"), QStringLiteral("04"), QStringLiteral("หนึ่ง"), at(21, 10, 0),
                 at(21, 12, 5), 1045);
    addRental(QStringLiteral("20050000009"), QStringLiteral("01"), QString(), QStringLiteral("paid"), at(21, 9, 0),
              at(21, 10, 0), 20);
    auto document = open(ReportKind::Cancelled, QDate(2005, 9, 21), QDate(2005, 9, 21));
    QCOMPARE(document->layout().name, QStringLiteral("rep0002"));
    const ReportPage page = document->page(0);
    // Rows follow the statement id, so 20050000001 comes first although it was written second and
    // falls later in the day.
    QCOMPARE(page.texts(QStringLiteral("txtCust")), (QStringList{QStringLiteral("หนึ่ง"), QStringLiteral("สอง")}));
    QCOMPARE(page.texts(QStringLiteral("txtRecNo")), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    QCOMPARE(page.texts(QStringLiteral("txtTimeOut")), (QStringList{QStringLiteral("12.05"), QStringLiteral("08.30")}));
    // The use time from 10:00 to 12:05 is 125 minutes, printed 02.05; the total is 1045 + 10 =
    // 1055.
    QCOMPARE(page.texts(QStringLiteral("txtTime")), (QStringList{QStringLiteral("02.05"), QStringLiteral("00.30")}));
    QCOMPARE(page.find(QStringLiteral("txtTotalAmt"))->text, QStringLiteral("1,055"));
    QCOMPARE(page.find(QStringLiteral("lblTotal"))->box.left(), 6435);
}

void TestReports::pageFooterCountsPages()
{
    TestDatabase db;
    // 40 rentals make two pages, with the total on the second.
    addManyRentals(40);
    auto document = open(ReportKind::RentalsByTimeOut, QDate(2005, 9, 21), QDate(2005, 9, 21));
    const QList<ReportPage> pages = allPages(*document);
    // Each page label carries the page number and the page count.
    QCOMPARE(texts(pages, QStringLiteral("lblPage")), (QStringList{QStringLiteral("หน้า 1/2"), QStringLiteral("หน้า 2/2")}));
    // The counter runs on across the page break and ends with the last row.
    const QStringList numbers = texts(pages, QStringLiteral("txtRecNo"));
    QCOMPARE(numbers.size(), 40);
    QCOMPARE(numbers.first(), QStringLiteral("1"));
    QCOMPARE(numbers.last(), QStringLiteral("40"));
    // The total of 40 rentals at 10 each is 400 and appears only on the last page; page one has no
    // lblTotal.
    QCOMPARE(pages.at(1).find(QStringLiteral("txtTotalAmt"))->text, QStringLiteral("400"));
    QVERIFY(!pages.at(0).find(QStringLiteral("lblTotal")));
}

void TestReports::pagesReadAloneMatchPagesReadInOnePass()
{
    TestDatabase db;
    // 100 rentals here and 100 cancellations below give three pages for each kind.
    addManyRentals(100);
    {
        // Numbered against the order they are written in, so that rowid order is not report order.
        Transaction transaction;
        for (int i = 0; i < 100; ++i) {
            // Cancellations come one a minute from 09:00 and last ten minutes each, with amount i
            // and ids counting down from 100.
            const QDateTime in = at(21, 9, 0).addSecs(60 * i);
            addCancelled(QStringLiteral("2005%1").arg(100 - i, 7, 10, QLatin1Char('0')), QStringLiteral("01"),
                         QStringLiteral("ยกเลิก %1").arg(i), in, in.addSecs(600), i);
        }
        transaction.commit();
    }
    for (ReportKind kind : {ReportKind::RentalsByTimeIn, ReportKind::RentalsByTimeOut, ReportKind::Cancelled}) {
        auto streamed = open(kind, QDate(2005, 9, 21), QDate(2005, 9, 21));
        QList<QStringList> inOnePass;
        // The reference pass renders every page from first to last in one forEachPage run, which
        // must report true.
        QVERIFY(streamed->forEachPage(0, streamed->pageCount() - 1, [&](const ReportPage& page) {
            inOnePass << pageItemTexts(page);
            return true;
        }));

        auto document = open(kind, QDate(2005, 9, 21), QDate(2005, 9, 21));
        // dynamic_cast on a reference throws std::bad_cast if the listing is not backed by a
        // ListingRowSource.
        auto& source = dynamic_cast<ListingRowSource&>(document->source());
        QCOMPARE(document->pageCount(), 3);
        // The first page is read without the list of all keys; later pages in any order.
        QCOMPARE(pageItemTexts(document->page(0)), inOnePass.at(0));
        QVERIFY(!source.keysLoaded());
        // Reads pages 2, 1 and then 0 again, comparing each with the reference; after the later
        // pages have been read, keysLoaded is true.
        QCOMPARE(pageItemTexts(document->page(2)), inOnePass.at(2));
        QCOMPARE(pageItemTexts(document->page(1)), inOnePass.at(1));
        QCOMPARE(pageItemTexts(document->page(0)), inOnePass.at(0));
        QVERIFY(source.keysLoaded());

        // A run that starts on a later page picks up the rows from there.
        QList<QStringList> fromSecond;
        // forEachPage over pages 1 to 2 must give the reference pages without the first one.
        streamed->forEachPage(1, 2, [&](const ReportPage& page) {
            fromSecond << pageItemTexts(page);
            return true;
        });
        QCOMPARE(fromSecond, inOnePass.mid(1));
    }
}

// Skips when pdfinfo or pdffonts cannot be found on the path.
void TestReports::pdfHasEveryPageAndEmbedsTheThaiFont()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty())
        QSKIP("pdfinfo and pdffonts (poppler-utils) are not installed");
    TestDatabase db;
    // 80 rentals make three pages.
    addManyRentals(80);
    auto document = open(ReportKind::RentalsByTimeIn, QDate(2005, 9, 21), QDate(2005, 9, 21));
    QCOMPARE(document->pageCount(), 3);
    const QString path = db.folder() + QStringLiteral("/report.pdf");
    QList<int> progress;
    QString error;
    // The progress callback receives done and total after each page; returning true, since total
    // is 3, lets the export go on.
    QCOMPARE(ExportReportPdf(*document, path, [&](int done, int total) {
                 progress << done;
                 return total == 3;
             }, &error),
             ReportOutput::Done);
    // Progress is reported once per page, as 1, 2, 3.
    QCOMPARE(progress, (QList<int>{1, 2, 3}));

    const QString info = runTool(QStringLiteral("pdfinfo"), path);
    // pdfinfo must report three A4 pages of 595 by 841 or 842 points.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))),
             qPrintable(info));
    // name, type, encoding, emb, sub, uni, object, id: the Thai face, embedded.
    const QString fonts = runTool(QStringLiteral("pdffonts"), path);
    // Matches the first font line whose name contains Garuda, Loma or Norasi; capture 2 is the emb
    // column, 3 the sub column and 4 the uni column.
    const QRegularExpression thai(QStringLiteral("^\\S*(Garuda|Loma|Norasi)\\S*\\s.*\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"),
                                  QRegularExpression::MultilineOption);
    const auto match = thai.match(fonts);
    QVERIFY2(match.hasMatch(), qPrintable(fonts));
    // Only the embedding flag is checked here.
    QCOMPARE(match.captured(2), QStringLiteral("yes"));
}

void TestReports::pdfTextIsTheTextLaidOut()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty())
        QSKIP("pdftotext and pdffonts (poppler-utils) are not installed");
    TestDatabase db;
    // Tone marks over upper vowels and below-base vowels, the marks the shaper moves.
    addRental(QStringLiteral("20050000001"), QStringLiteral("07"), QString(), QStringLiteral("น้ำผึ้ง ที่นั่ง"),
              at(21, 9, 0), at(21, 10, 30), 1250, 50);
    // The second rental has a customer id, so its customer cell is 00012 followed by the name.
    addRental(QStringLiteral("20050000002"), QStringLiteral("08"), QStringLiteral("00012"), QStringLiteral("ปู่ชื่น ฤดี"),
              at(21, 9, 30), at(21, 10, 0), 10);
    auto document = OpenReport(CounterConnection(), ReportKind::RentalsByTimeIn, QDate(2005, 9, 21),
                               QDate(2005, 9, 21), QStringLiteral("ร้านทดสอบ"), PrintDate);
    const QString path = db.folder() + QStringLiteral("/report.pdf");
    // Uses the default arguments, with no progress callback and no error string.
    QCOMPARE(ExportReportPdf(*document, path), ReportOutput::Done);

    // Every word of every text on the page comes back exactly, and nothing else.
    QStringList laidOut;
    // Splits the words of every item on page 0 on spaces and drops empty pieces; the PDF words are
    // split the same way below.
    for (const ReportItem& item : document->page(0).items)
        laidOut << item.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList extracted;
    for (const PdfWord& word : pdfWords(path))
        extracted << word.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Thai words with stacked marks must come back whole.
    for (const QString& expected : {QStringLiteral("ร้านทดสอบ"), QStringLiteral("เครื่อง"), QStringLiteral("รวมทั้งหมด"),
                                    QStringLiteral("น้ำผึ้ง"), QStringLiteral("ที่นั่ง"), QStringLiteral("ปู่ชื่น")})
        QVERIFY2(extracted.contains(expected), qPrintable(extracted.join(QLatin1Char(' '))));
    // Sorting both lists turns the comparison into a multiset match: the same words with the same
    // counts, in any order.
    laidOut.sort();
    extracted.sort();
    QCOMPARE(extracted, laidOut);

    // name, type, encoding, emb, sub, uni, object, id: the Thai faces embedded, with a Unicode map.
    const QString fonts = runTool(QStringLiteral("pdffonts"), path);
    const QRegularExpression face(QStringLiteral("^\\S*(Garuda|Loma|Norasi)\\S*\\s.*\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"),
                                  QRegularExpression::MultilineOption);
    auto faces = face.globalMatch(fonts);
    // At least one Thai face must be listed, and each must be embedded (capture 2) and carry a
    // Unicode map (capture 4).
    QVERIFY2(faces.hasNext(), qPrintable(fonts));
    while (faces.hasNext()) {
        const auto match = faces.next();
        QCOMPARE(match.captured(2), QStringLiteral("yes"));
        QCOMPARE(match.captured(4), QStringLiteral("yes"));
    }
}

// Upper bounds on the file size: 30 KiB for the receipt and 40 KiB for a one-page report.
void TestReports::pdfEmbedsOnlyTheGlyphsDrawn_data()
{
    QTest::addColumn<bool>("receipt");
    QTest::addColumn<qint64>("mostBytes");
    QTest::newRow("an 80 mm receipt") << true << qint64(30 * 1024);
    QTest::newRow("report page full of rows") << false << qint64(40 * 1024);
}

void TestReports::pdfEmbedsOnlyTheGlyphsDrawn()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty())
        QSKIP("pdffonts (poppler-utils) is not installed");
    QFETCH(bool, receipt);
    QFETCH(qint64, mostBytes);
    TestDatabase db;
    const QString path = db.folder() + QStringLiteral("/out.pdf");
    // The receipt branch builds an 80 mm receipt from fixed data and saves it as a roll-sheet PDF.
    if (receipt) {
        ReceiptData data;
        data.cafeName = QStringLiteral("ร้านเน็ตหน้าโรงเรียน");
        data.cafeAddress = QStringLiteral("12/3 ถนนนิมมานเหมินท์ เชียงใหม่");
        data.stmId = QStringLiteral("20050000007");
        data.comId = QStringLiteral("05");
        data.custId = QStringLiteral("00012");
        data.custName = QStringLiteral("ปู่ชื่น น้ำผึ้ง");
        data.checkIn = at(21, 14, 5);
        data.checkOut = at(21, 15, 40);
        data.minutes = 95;
        data.rent = Money::fromBaht(32);
        data.discount = Money::fromBaht(2);
        data.net = Money::fromBaht(30);
        data.paidBy = PaymentMethod::PromptPay;
        QVERIFY(SaveRollSheetPdf(BuildReceipt(data, 80), QStringLiteral("ใบเสร็จ"), path));
    } else {
        // 30 rentals fit on one page.
        addManyRentals(30);
        auto document = open(ReportKind::RentalsByTimeIn, QDate(2005, 9, 21), QDate(2005, 9, 21));
        QCOMPARE(document->pageCount(), 1);
        QCOMPARE(ExportReportPdf(*document, path), ReportOutput::Done);
    }
    const qint64 bytes = QFileInfo(path).size();
    // The file must exist, must not be empty and must stay under the cap.
    QVERIFY2(bytes > 0 && bytes <= mostBytes, qPrintable(QString::number(bytes)));

    // name, type, encoding, emb, sub, uni, object, id: every face embedded as a subset, its name
    // tagged as one.
    const QStringList fontLines =
        runTool(QStringLiteral("pdffonts"), path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // pdffonts prints a header and a dashed rule before the font lines, so at least one font line
    // must follow them.
    QVERIFY(fontLines.size() > 2);
    for (const QString& line : fontLines.mid(2)) {
        // Columns are counted from the end because the type column can contain spaces. The last
        // two hold the object reference, then come uni, sub and emb, and both emb and sub must be
        // yes.
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        QVERIFY2(columns.size() > 5 && columns.at(columns.size() - 5) == QLatin1String("yes") &&
                     columns.at(columns.size() - 4) == QLatin1String("yes") &&
                     columns.first().contains(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+"))),
                 qPrintable(line));
    }

    // qpdf is optional; when it is present, its --check must exit 0 with no WARNING on standard
    // output or standard error.
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        return;
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    QVERIFY(qpdf.waitForFinished(30000));
    const QString report = QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
    QVERIFY2(qpdf.exitCode() == 0 && !report.contains(QLatin1String("WARNING")), qPrintable(report));
}

// Three sizes, each run through the painter (printed) and the PDF writer (exported), for six
// cases.
void TestReports::rowNumbersStayInTheirColumn_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("painted");
    for (int rows : {100'000, 1'000'000, 100'000'000}) {
        // The painter serves the screen and the printer, the PDF writer the exported file.
        QTest::addRow("%d rows, printed", rows) << rows << true;
        QTest::addRow("%d rows, exported", rows) << rows << false;
    }
}

void TestReports::rowNumbersStayInTheirColumn()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QFETCH(int, rows);
    QFETCH(bool, painted);
    QTemporaryDir dir;
    // RepeatedRowSource serves even 100 million rows without storing them.
    ReportDocument document(ReportLayout::rep0001(), std::make_unique<RepeatedRowSource>(listingRow(), rows),
                            CafeName, QStringLiteral("title"), PrintDate);
    // Only the last page is rendered, and its last row number is the row count itself.
    const int last = document.pageCount() - 1;
    const QString path = dir.filePath(QStringLiteral("last.pdf"));
    if (painted) {
        QPdfWriter writer(path);
        // 1440 dots per inch makes one device unit a twip, and zero margins keep the layout's own
        // origin.
        writer.setResolution(1440);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QCOMPARE(PaintReportPages(document, writer, last, last), ReportOutput::Done);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The writer path takes the page list, the paper and the title directly.
        QVERIFY(WriteReportPdf(file, {document.page(last)}, document.paper(), document.title()));
    }

    const QList<PdfWord> words = pdfWords(path);
    const ReportPaper paper = document.paper();
    const ReportBox column = ReportLayout::rep0001().columns.first().box;
    // The right edge of the row-number column in points is the twip position, shifted by the left
    // margin, divided by 20.
    const double columnRight = (paper.leftMargin + column.left + column.width) / 20.0;
    // The last row number printed, for example 100000000 in the largest case.
    const QString number = QString::number(rows);
    const auto found = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == number; });
    QVERIFY2(found != words.end(), qPrintable(number));
    // Allows half a point beyond the column's right edge.
    QVERIFY2(found->box.right() <= columnRight + 0.5, qPrintable(QString::number(found->box.right())));
    // Its neighbour, the date, is a word of its own on the same line, and the number is still of a size to read.
    const auto date = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) {
        // The date must lie within 2 points of the number's vertical centre.
        return w.text == QStringLiteral("21/09/2005") && qAbs(w.box.center().y() - found->box.center().y()) < 2;
    });
    QVERIFY(date != words.end());
    // The number's box must be at least 60% as tall as the date's.
    QVERIFY(found->box.height() >= 0.6 * date->box.height());
}

void TestReports::cancelledPdfLeavesTheOldFile()
{
    TestDatabase db;
    // 80 rentals make three pages, so refusing on the second progress call stops the export
    // midway.
    addManyRentals(80);
    auto document = open(ReportKind::RentalsByTimeIn, QDate(2005, 9, 21), QDate(2005, 9, 21));
    const QString path = db.folder() + QStringLiteral("/report.pdf");
    {
        // Places a file with known contents at the target path beforehand.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier report");
    }
    int calls = 0;
    // The callback allows the first page and refuses the second, so the export returns Cancelled
    // after exactly two calls.
    QCOMPARE(ExportReportPdf(*document, path, [&](int, int) { return ++calls < 2; }), ReportOutput::Cancelled);
    QCOMPARE(calls, 2);
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    // The earlier file is left byte for byte as it was.
    QCOMPARE(old.readAll(), QByteArray("earlier report"));
}

void TestReports::csvHoldsTheRowsForASpreadsheet()
{
    TestDatabase db;
    // Names that need care in CSV: one with a comma and quotes, one with a leading equals sign,
    // and a Thai name with a customer id.
    addRental(QStringLiteral("20050000001"), QStringLiteral("07"), QString(), QStringLiteral("Smith, \"JJ\""),
              at(21, 9, 0), at(21, 10, 30), 1250, 0);
    addRental(QStringLiteral("20050000002"), QStringLiteral("08"), QString(), QStringLiteral("=1+2"), at(21, 9, 30),
              at(21, 10, 0), 10, 2);
    addRental(QStringLiteral("20050000003"), QStringLiteral("09"), QStringLiteral("00012"), QStringLiteral("สมหญิง"),
              at(21, 10, 0), at(21, 10, 5), 10);
    auto document = open(ReportKind::RentalsByTimeIn, QDate(2005, 9, 21), QDate(2005, 9, 21));
    const QString path = db.folder() + QStringLiteral("/report.csv");
    QCOMPARE(ExportReportCsv(*document, path), ReportOutput::Done);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file opens with the UTF-8 byte order mark EF BB BF.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Lines end in CRLF, so the CRLF after the last row leaves one empty string at the end of the
    // split.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // The captions come first. The name with a comma and quotes is wrapped in quotes with its
    // inner quotes doubled, and =1+2 gets a leading apostrophe. Amounts carry no grouping, and a
    // zero discount prints 0 here although the page leaves it blank. Net is 10 - 2 = 8.
    QCOMPARE(lines, (QStringList{
                        QStringLiteral("ลำดับ,วันที่,เครื่อง,ลูกค้า,เวลาเข้า,เวลาออก,เวลาใช้,เป็นเงิน,ส่วนลด,เป็นเงิน"),
                        QStringLiteral("1,21/09/2005,07,\"Smith, \"\"JJ\"\"\",21/09/2005 09.00,10.30,01.30,1250,0,1250"),
                        QStringLiteral("2,21/09/2005,08,'=1+2,21/09/2005 09.30,10.00,00.30,10,2,8"),
                        QStringLiteral("3,21/09/2005,09,00012 สมหญิง,21/09/2005 10.00,10.05,00.05,10,0,10"),
                        QString(),
                    }));
}

void TestReports::csvToAMissingFolderFails()
{
    TestDatabase db;
    // An empty report is enough here, since only the unwritable target matters.
    auto document = open(ReportKind::IncomeSummary, QDate(2005, 9, 21), QDate(2005, 9, 21));
    QString error;
    // Uses the default progress, and error is filled when the export fails.
    QCOMPARE(ExportReportCsv(*document, db.folder() + QStringLiteral("/missing/report.csv"), {}, &error),
             ReportOutput::Failed);
    QVERIFY(!error.isEmpty());
    // The PDF export into the same missing folder fails as well.
    QCOMPARE(ExportReportPdf(*document, db.folder() + QStringLiteral("/missing/report.pdf"), {}, &error),
             ReportOutput::Failed);
}

void TestReports::exportsKeepEveryRowWhileTheCounterWorks_data()
{
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<int>("rentals");
    // Progress is told every page of a PDF, every 1000 rows of a CSV.
    QTest::newRow("pdf") << true << 150;
    QTest::newRow("csv") << false << 2500;
}

// The save window's progress lets the counter's events run mid-export: the board reads the
// stations on the same connection meanwhile, and the export must still hold every row.
void TestReports::exportsKeepEveryRowWhileTheCounterWorks()
{
    QFETCH(bool, pdf);
    QFETCH(int, rentals);
    if (pdf && QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    TestDatabase db;
    addManyRentals(rentals);
    auto document = open(ReportKind::RentalsByTimeIn, QDate(2005, 9, 21), QDate(2005, 9, 21));
    int boardReads = 0;
    const ReportProgress progress = [&](int, int) {
        // Each progress call issues a query on the same connection and counts itself.
        SelectValue(QStringLiteral("Select Count(*) From Computer Where ComRecSts = '1'"));
        ++boardReads;
        return true;
    };
    const QString path = db.folder() + (pdf ? QStringLiteral("/report.pdf") : QStringLiteral("/report.csv"));
    QString error;
    QCOMPARE(pdf ? ExportReportPdf(*document, path, progress, &error) : ExportReportCsv(*document, path, progress, &error),
             ReportOutput::Done);
    // At least two progress calls means the query ran while the export was still under way.
    QVERIFY(boardReads >= 2);
    QString text;
    if (pdf) {
        QProcess process;
        // Without -bbox, pdftotext writes plain text to standard output.
        process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QVERIFY(process.waitForFinished(30000) && process.exitCode() == 0);
        text = QString::fromUtf8(process.readAllStandardOutput());
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        text = QString::fromUtf8(file.readAll());
    }
    // Each customer name holds ลูกค้า followed by a space once, so every row written adds one
    // match.
    QCOMPARE(text.count(QStringLiteral("ลูกค้า ")), rentals);
}

// QTEST_MAIN supplies main(), and the moc include is needed because TestReports is declared in
// this .cpp file.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
