#include "members/usagehistory.h"

#include "common/formatting.h"
#include "data/database.h"
#include "data/dbvalues.h"

namespace {

QString momentText(const QVariant& value)
{
    const QDateTime moment = fromDbMoment(value);
    return DateToThaiText(moment.date()) + QStringLiteral("  (") + TimeOfDayText(moment) + QLatin1Char(')');
}

QString amountText(const QVariant& value)
{
    return FormatAmount(Money::fromVariant(value), true, 0);
}

} // namespace

QList<QStringList> ReadUsageHistory(const QString& memId)
{
    QList<QStringList> rows;
    QSqlQuery query = OpenRecordset(QStringLiteral("Select StmDate, StmComID, StmTimeIn, StmTimeOut, StmTimeUse, StmAmt,"
                                                   " StmDiscAmt, StmNetAmt From Statement Where StmCustID = ?"
                                                   " Order By StmID"),
                                    {memId});
    while (query.next()) {
        rows.append({DateCodeToThaiText(query.value(0).toString()), QStringLiteral("Com-") + query.value(1).toString(),
                     momentText(query.value(2)), momentText(query.value(3)), MinutesToTimeText(query.value(4).toLongLong()),
                     amountText(query.value(5)), amountText(query.value(6)), amountText(query.value(7))});
    }
    return rows;
}

QStringList UsageHistoryStatementIds(const QString& memId)
{
    QStringList ids;
    QSqlQuery query = OpenRecordset(QStringLiteral("Select StmID From Statement Where StmCustID = ? Order By StmID"), {memId});
    while (query.next())
        ids << query.value(0).toString();
    return ids;
}
