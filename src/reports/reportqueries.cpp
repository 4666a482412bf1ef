/*
 * Maps each ReportKind to its layout, title and row source, and builds a ReportDocument from the
 * three. The rental and cancelled listings get a ListingRowSource fed four SQL statements over the
 * date range. The income summary is read whole into a MemoryRowSource. Both dates are turned into
 * codes by DateToCode and bound as the two parameters of every range statement. OpenReport ties
 * these together; ReportTitle and ReportLayoutFor also work on their own.
 */
#include "reports/reportqueries.h"

#include "common/formatting.h"
#include "data/database.h"

#include <QSqlQuery>

namespace {

// Every statement takes the from and to date codes as its two parameters. StmID after the
// report's own order makes the order unique, so that a page read on its own matches the pages
// read in one pass.
ListingStatements rentalStatements(ReportKind kind, const QVariantList& range)
{
    // Only RentalsByTimeIn sorts by time in, and any other kind passed here sorts by time out.
    const bool byTimeIn = kind == ReportKind::RentalsByTimeIn;
    // Fields go in this order: full rows in the report's order, ids alone in the same order, full
    // rows for an id list put in place of %1, then the count and sums, with the range last as the
    // bound values.
    return ListingStatements{
        byTimeIn ? QStringLiteral("Select * From qStmn1 Where StmDate Between ? And ? Order By StmTimeIn, StmID")
                 : QStringLiteral("Select * From qStmn1 Where StmDate Between ? And ? Order By StmTimeOut, StmID"),
        byTimeIn ? QStringLiteral("Select StmID From qStmn1 Where StmDate Between ? And ? Order By StmTimeIn, StmID")
                 : QStringLiteral("Select StmID From qStmn1 Where StmDate Between ? And ? Order By StmTimeOut, StmID"),
        QStringLiteral("Select * From qStmn1 Where StmID In (%1)"),
        QStringLiteral("Select Count(*), Sum(StmAmt), Sum(StmDiscAmt), Sum(StmNetAmt) From qStmn1"
                       " Where StmDate Between ? And ?"),
        range,
    };
}

// Cancelled rows come from qStmnDel, ordered by StmID alone, and their totals line counts rows and
// sums only StmAmt.
ListingStatements cancelledStatements(const QVariantList& range)
{
    return ListingStatements{
        QStringLiteral("Select * From qStmnDel Where StmDate Between ? And ? Order By StmID"),
        QStringLiteral("Select StmID From qStmnDel Where StmDate Between ? And ? Order By StmID"),
        QStringLiteral("Select * From qStmnDel Where StmID In (%1)"),
        QStringLiteral("Select Count(*), Sum(StmAmt) From qStmnDel Where StmDate Between ? And ?"),
        range,
    };
}

// One row per day of payment with the day's latest check-out and sums, in date order.
std::unique_ptr<ReportRowSource> incomeSummaryRows(const QVariantList& range, const ReportLayout& layout)
{
    QSqlQuery query = OpenRecordset(
        QStringLiteral("Select StmDate, Max(StmTimeOut) As MaxOfStmTimeOut, Sum(StmAmt) As SumOfStmAmt,"
                       " Sum(StmDiscAmt) As SumOfStmDiscAmt, Sum(StmNetAmt) As SumOfStmNetAmt"
                       " From Statement Where StmDate Between ? And ? Group By StmDate Order By StmDate"),
        range);
    // Each row keeps the layout's fields in the layout's order, read by column name, so a field
    // the query doesn't select reads as an invalid QVariant.
    const QStringList fields = layout.fields();
    QList<ReportRow> rows;
    while (query.next()) {
        ReportRow row;
        for (const QString& field : fields)
            row << query.value(field);
        rows << row;
    }
    // Each total is found by its field's position in the row, and a total whose field isn't among
    // the layout's fields gets -1 from indexOf.
    QList<int> totalIndexes;
    for (const ReportTotal& total : layout.totals)
        totalIndexes << int(fields.indexOf(total.field));
    return std::make_unique<MemoryRowSource>(std::move(rows), totalIndexes);
}

} // namespace

ReportRange NormaliseReportRange(QDate from, QDate to)
{
    // Reversed dates are swapped and flagged; for example, 10 May to 3 May comes back as 3 May to
    // 10 May with the flag true.
    if (from > to)
        return {to, from, true};
    return {from, to, false};
}

QString ReportPeriodText(QDate from, QDate to)
{
    // A one-day range gets the single-date wording, and a longer one spells out both ends through
    // DateToThaiText.
    if (from == to)
        return QStringLiteral("ประจำวันที่ ") + DateToThaiText(from);
    return QStringLiteral("ระหว่างวันที่ ") + DateToThaiText(from) + QStringLiteral("  ถึง  วันที่ ") + DateToThaiText(to);
}

QString ReportTitle(ReportKind kind, QDate from, QDate to)
{
    const QString period = ReportPeriodText(from, to);
    switch (kind) {
    case ReportKind::RentalsByTimeIn:
        // The two rental kinds share a title and differ only in the parenthesised suffix about
        // their sort order.
        return QStringLiteral("รายงานค่าเช่าเครื่อง  ") + period + QStringLiteral("  (จัดเรียงตามเวลาที่เข้า)");
    case ReportKind::RentalsByTimeOut:
        return QStringLiteral("รายงานค่าเช่าเครื่อง  ") + period + QStringLiteral("  (จัดเรียงตามเวลาที่ออก)");
    case ReportKind::IncomeSummary:
        return QStringLiteral("รายงานสรุปรายได้  ") + period;
    case ReportKind::Cancelled:
        return QStringLiteral("รายงานการลบรายการ") + period;
    }
    // Reached for a kind that no case names, where the title is the bare period.
    return period;
}

ReportLayout ReportLayoutFor(ReportKind kind)
{
    switch (kind) {
    case ReportKind::RentalsByTimeIn:
    case ReportKind::RentalsByTimeOut:
        // Both rental orders print with the same layout, and only the order of their statements
        // differs.
        return ReportLayout::rep0001();
    case ReportKind::IncomeSummary:
        return ReportLayout::rep0003();
    case ReportKind::Cancelled:
        return ReportLayout::rep0002();
    }
    return ReportLayout::rep0001();
}

std::unique_ptr<ReportRowSource> OpenReportRows(ReportKind kind, QDate from, QDate to)
{
    // The dates become codes here, so every statement compares StmDate with codes rather than with
    // QDate values.
    const QVariantList range = {DateToCode(from), DateToCode(to)};
    const ReportLayout layout = ReportLayoutFor(kind);
    switch (kind) {
    case ReportKind::RentalsByTimeIn:
    case ReportKind::RentalsByTimeOut:
        // The layout's fields tell the listing source which columns to keep from each row of the
        // Select *.
        return std::make_unique<ListingRowSource>(rentalStatements(kind, range), layout.fields());
    case ReportKind::IncomeSummary:
        return incomeSummaryRows(range, layout);
    case ReportKind::Cancelled:
        return std::make_unique<ListingRowSource>(cancelledStatements(range), layout.fields());
    }
    // A kind that no case names yields no row source.
    return nullptr;
}

std::unique_ptr<ReportDocument> OpenReport(ReportKind kind, QDate from, QDate to, const QString& cafeName,
                                           QDate printDate)
{
    // Layout and title both derive from kind, so the document's layout is the same one whose
    // fields OpenReportRows used to pick columns.
    return std::make_unique<ReportDocument>(ReportLayoutFor(kind), OpenReportRows(kind, from, to), cafeName,
                                            ReportTitle(kind, from, to), printDate);
}
