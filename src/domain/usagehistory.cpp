/*
 * Builds a customer's usage history from the statements. memberCode turns the given code into the
 * member's stored spelling. historyStatements then selects the statements matching that member,
 * joins the payment's operator and orders them by statement number. ReadUsageHistory turns each
 * statement into nine display texts. UsageHistoryStatementIds runs the same query for the ids
 * alone, so its entries pair by index with the history rows.
 */
#include "domain/usagehistory.h"

#include "base/formatting.h"
#include "store/codematch.h"
#include "store/connection.h"
#include "store/dbvalues.h"

namespace {

QString momentText(const QVariant& value)
{
    const QDateTime moment = fromDbMoment(value);
    // Gives the date text, two spaces, then the time of day in parentheses.
    return DateToThaiText(moment.date()) + QStringLiteral("  (") + TimeOfDayText(moment) + QLatin1Char(')');
}

QString amountText(const QVariant& value)
{
    return FormatAmount(Money::fromVariant(value), true, 0);
}

// The code of the member meant, as the member has it (the exact one where the file holds several
// case forms); a code of no member stays as given.
QString memberCode(Connection& db, const QString& code)
{
    // The match's SQL and bound values are appended as the Where condition.
    const CodeMatch match = CodeMatch::exactFirst(db.dialect(), QStringLiteral("MemID"), code);
    const QVariant stored =
        db.selectValue(QStringLiteral("Select MemID From Member Where ") + match.sql, match.values);
    // A code that names no member is kept as given, so statements under a non-member code still
    // match.
    return stored.isNull() ? code : stored.toString();
}

// The statements of a customer code in number order: those whose code names the same member.
QSqlQuery historyStatements(Connection& db, const QString& columns, const QString& custId)
{
    const CodeMatch match =
        CodeMatch::ofMember(db.dialect(), QStringLiteral("Statement.StmCustID"), memberCode(db, custId));
    // The left join keeps statements with no payment row; for those, Coalesce in the column list
    // gives an empty operator.
    return db.openRecordset(QStringLiteral("Select ") + columns +
                                QStringLiteral(" From Statement Left Join StatementPayment p"
                                               " On p.StmID = Statement.StmID Where ") +
                                match.sql + QStringLiteral(" Order By Statement.StmID"),
                            match.values);
}

} // namespace

QList<QStringList> ReadUsageHistory(Connection& db, const QString& custId)
{
    QList<QStringList> rows;
    QSqlQuery query =
        historyStatements(db,
                          QStringLiteral("StmDate, StmComID, StmTimeIn, StmTimeOut, StmTimeUse, StmAmt,"
                                         " StmDiscAmt, StmNetAmt, Coalesce(p.PayOperator, '')"),
                          custId);
    while (query.next()) {
        // Column order: date, station, time in, time out, time used, amount, discount, net amount,
        // operator.
        rows.append({DateCodeToThaiText(query.value(0).toString()),
                     QStringLiteral("Com-") + query.value(1).toString(), momentText(query.value(2)),
                     momentText(query.value(3)), MinutesToTimeText(query.value(4).toLongLong()),
                     amountText(query.value(5)), amountText(query.value(6)), amountText(query.value(7)),
                     query.value(8).toString()});
    }
    return rows;
}

QStringList UsageHistoryStatementIds(Connection& db, const QString& custId)
{
    QStringList ids;
    // The same query and order as ReadUsageHistory, so each id sits at the index of its history
    // row.
    QSqlQuery query = historyStatements(db, QStringLiteral("Statement.StmID"), custId);
    while (query.next())
        ids << query.value(0).toString();
    return ids;
}
