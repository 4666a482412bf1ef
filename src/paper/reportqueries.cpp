#include "paper/reportqueries.h"

#include "base/formatting.h"
#include "store/connection.h"

#include <QSqlQuery>

#include <utility>

namespace {

// An amount kept in ten-thousandths, as the sum over the rows gives it: whole baht as a whole number.
QString amountOfUnits(const QString& units, const QString& name)
{
    return QStringLiteral("Case When %1 % 10000 = 0 Then %1 / 10000 Else %1 / 10000.0 End As %2").arg(units, name);
}

// Rows of Statement dated before the range and within it, from the day sums.
std::pair<qint64, qint64> rowsBeforeAndWithin(Connection& db, const QVariantList& range)
{
    QSqlQuery query = db.openRecordset(
        QStringLiteral("Select Coalesce(Sum(Case When StmDate < ? Then StmCount End), 0),"
                       " Coalesce(Sum(Case When StmDate Between ? And ? Then StmCount End), 0)"
                       " From StatementDay Where StmDate <= ?"),
        {range.value(0), range.value(0), range.value(1), range.value(1)});
    if (!query.next())
        return {0, 0};
    return {query.value(0).toLongLong(), query.value(1).toLongLong()};
}

// Every statement takes the from and to date codes as its two parameters. StmID after the
// report's own order makes the order unique, so that a page read on its own matches the pages
// read in one pass.
ListingStatements rentalStatements(Connection& db, ReportKind kind, const QVariantList& range)
{
    const bool byTimeIn = kind == ReportKind::RentalsByTimeIn;
    const QString order = byTimeIn ? QStringLiteral(" Order By StmTimeIn, StmID") : QStringLiteral(" Order By StmTimeOut, StmID");
    // A range holding most of the rows up to its end is read in the order of the listing from its
    // index, which reaches the first page at once, keeping the date index out of that road. A
    // short range is read by its dates and sorted.
    const auto [before, within] = rowsBeforeAndWithin(db, range);
    const QString where =
        QStringLiteral(" Where ") +
        (within > before ? db.dialect().notByIndex(QStringLiteral("StmDate")) : QStringLiteral("StmDate")) +
        QStringLiteral(" Between ? And ?");
    return ListingStatements{
        QStringLiteral("Select * From qStmn1") + where + order,
        QStringLiteral("Select rowid From Statement") + where + order,
        QStringLiteral("Select Statement.rowid As RowKey, qStmn1.* From Statement Join qStmn1 On qStmn1.StmID = Statement.StmID"
                       " Where Statement.rowid In (%1)"),
        // The count and totals of the range from the day sums kept in step with Statement.
        QStringLiteral("Select Coalesce(Sum(StmCount), 0), %1, %2, %3 From StatementDay Where StmDate Between ? And ?")
            .arg(amountOfUnits(QStringLiteral("Sum(SumOfStmAmt)"), QStringLiteral("StmAmt")),
                 amountOfUnits(QStringLiteral("Sum(SumOfStmDiscAmt)"), QStringLiteral("StmDiscAmt")),
                 amountOfUnits(QStringLiteral("Sum(SumOfStmNetAmt)"), QStringLiteral("StmNetAmt"))),
        range,
    };
}

ListingStatements cancelledStatements(const QVariantList& range)
{
    return ListingStatements{
        QStringLiteral("Select * From qStmnDel Where StmDate Between ? And ? Order By StmID"),
        QStringLiteral("Select rowid From StatementDelete Where StmDate Between ? And ? Order By StmID"),
        QStringLiteral("Select StatementDelete.rowid As RowKey, qStmnDel.* From StatementDelete"
                       " Join qStmnDel On qStmnDel.StmID = StatementDelete.StmID Where StatementDelete.rowid In (%1)"),
        QStringLiteral("Select Count(*), Sum(StmAmt) From qStmnDel Where StmDate Between ? And ?"),
        range,
    };
}

// One row per day of payment with the day's latest check-out and sums, in date order: the GROUP BY
// over Statement, read from the day sums that the database keeps in step with it.
std::unique_ptr<ReportRowSource> incomeSummaryRows(Connection& db, const QVariantList& range,
                                                   const ReportLayout& layout)
{
    QSqlQuery query = db.openRecordset(
        QStringLiteral("Select StmDate, MaxOfStmTimeOut, %1, %2, %3 From StatementDay"
                       " Where StmDate Between ? And ? Order By StmDate")
            .arg(amountOfUnits(QStringLiteral("SumOfStmAmt"), QStringLiteral("SumOfStmAmt")),
                 amountOfUnits(QStringLiteral("SumOfStmDiscAmt"), QStringLiteral("SumOfStmDiscAmt")),
                 amountOfUnits(QStringLiteral("SumOfStmNetAmt"), QStringLiteral("SumOfStmNetAmt"))),
        range);
    const QStringList fields = layout.fields();
    QList<ReportRow> rows;
    while (query.next()) {
        ReportRow row;
        for (const QString& field : fields)
            row << query.value(field);
        rows << row;
    }
    QList<int> totalIndexes;
    for (const ReportTotal& total : layout.totals)
        totalIndexes << int(fields.indexOf(total.field));
    return std::make_unique<MemoryRowSource>(std::move(rows), totalIndexes);
}

} // namespace

ReportRange NormaliseReportRange(QDate from, QDate to)
{
    if (from > to)
        return {to, from, true};
    return {from, to, false};
}

QString ReportPeriodText(QDate from, QDate to)
{
    if (from == to)
        return QStringLiteral("ประจำวันที่ ") + DateToThaiText(from);
    return QStringLiteral("ระหว่างวันที่ ") + DateToThaiText(from) + QStringLiteral("  ถึง  วันที่ ") + DateToThaiText(to);
}

QString ReportTitle(ReportKind kind, QDate from, QDate to)
{
    const QString period = ReportPeriodText(from, to);
    switch (kind) {
    case ReportKind::RentalsByTimeIn:
        return QStringLiteral("รายงานค่าเช่าเครื่อง  ") + period + QStringLiteral("  (จัดเรียงตามเวลาที่เข้า)");
    case ReportKind::RentalsByTimeOut:
        return QStringLiteral("รายงานค่าเช่าเครื่อง  ") + period + QStringLiteral("  (จัดเรียงตามเวลาที่ออก)");
    case ReportKind::IncomeSummary:
        return QStringLiteral("รายงานสรุปรายได้  ") + period;
    case ReportKind::Cancelled:
        return QStringLiteral("รายงานการลบรายการ") + period;
    }
    return period;
}

ReportLayout ReportLayoutFor(ReportKind kind)
{
    switch (kind) {
    case ReportKind::RentalsByTimeIn:
    case ReportKind::RentalsByTimeOut:
        return ReportLayout::rep0001();
    case ReportKind::IncomeSummary:
        return ReportLayout::rep0003();
    case ReportKind::Cancelled:
        return ReportLayout::rep0002();
    }
    return ReportLayout::rep0001();
}

std::unique_ptr<ReportRowSource> OpenReportRows(Connection& db, ReportKind kind, QDate from, QDate to)
{
    const QVariantList range = {DateToCode(from), DateToCode(to)};
    const ReportLayout layout = ReportLayoutFor(kind);
    switch (kind) {
    case ReportKind::RentalsByTimeIn:
    case ReportKind::RentalsByTimeOut:
        return std::make_unique<ListingRowSource>(db, rentalStatements(db, kind, range), layout.fields());
    case ReportKind::IncomeSummary:
        return incomeSummaryRows(db, range, layout);
    case ReportKind::Cancelled:
        return std::make_unique<ListingRowSource>(db, cancelledStatements(range), layout.fields());
    }
    return nullptr;
}

std::unique_ptr<ReportDocument> OpenReport(Connection& db, ReportKind kind, QDate from, QDate to,
                                           const QString& cafeName, QDate printDate)
{
    return std::make_unique<ReportDocument>(ReportLayoutFor(kind), OpenReportRows(db, kind, from, to),
                                            cafeName, ReportTitle(kind, from, to), printDate);
}
