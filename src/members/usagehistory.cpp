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

// Codes compare without regard to Latin case. The code of the member meant (the exact one where
// the file holds both forms); every case variant lies between the upper- and the lower-case form,
// so the range keeps each look-up on its index.
QString memberCode(const QString& code)
{
    const QVariant stored = SelectValue(QStringLiteral("Select MemID From Member Where MemID Between upper(?) And lower(?)"
                                                       " And MemID = ? Collate NoCase Order By MemID = ? Desc Limit 1"),
                                        {code, code, code, code});
    return stored.isNull() ? code : stored.toString();
}

// The statements of a customer code in number order. A statement belongs to the member of its
// exact code, else to the member its code names.
QSqlQuery historyStatements(const QString& columns, const QString& custId)
{
    const QString memId = memberCode(custId);
    return OpenRecordset(QStringLiteral("Select ") + columns +
                             QStringLiteral(" From Statement Where StmCustID Between upper(?) And lower(?)"
                                            " And StmCustID = ? Collate NoCase"
                                            " And (StmCustID = ? Or Not Exists (Select 1 From Member"
                                            " Where MemID = Statement.StmCustID))"
                                            " Order By StmID"),
                         {memId, memId, memId, memId});
}

} // namespace

QList<QStringList> ReadUsageHistory(const QString& custId)
{
    QList<QStringList> rows;
    QSqlQuery query = historyStatements(QStringLiteral("StmDate, StmComID, StmTimeIn, StmTimeOut, StmTimeUse, StmAmt,"
                                                       " StmDiscAmt, StmNetAmt"),
                                        custId);
    while (query.next()) {
        rows.append({DateCodeToThaiText(query.value(0).toString()), QStringLiteral("Com-") + query.value(1).toString(),
                     momentText(query.value(2)), momentText(query.value(3)), MinutesToTimeText(query.value(4).toLongLong()),
                     amountText(query.value(5)), amountText(query.value(6)), amountText(query.value(7))});
    }
    return rows;
}

QStringList UsageHistoryStatementIds(const QString& custId)
{
    QStringList ids;
    QSqlQuery query = historyStatements(QStringLiteral("StmID"), custId);
    while (query.next())
        ids << query.value(0).toString();
    return ids;
}
