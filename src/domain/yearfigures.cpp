/*
 * Reads chart figures over a date range from the summary tables StatementDay, StatementHour and
 * StatementStation, each query bound to the same pair of day codes built by range. Day income
 * keeps only days that have rows, and hour income fills a fixed table of 24 slots. Station use
 * merges the shop's Computer list with whatever stations the summaries name.
 */
#include "domain/yearfigures.h"

#include "base/formatting.h"
#include "store/connection.h"

#include <QHash>

namespace {

// Both ends count, since every query uses Between on these codes, and the columns must hold the
// same form that DateToCode gives.
QVariantList range(QDate from, QDate to)
{
    return {DateToCode(from), DateToCode(to)};
}

} // namespace

QList<DayIncome> IncomeByDay(Connection& db, QDate from, QDate to)
{
    QSqlQuery query = db.openRecordset(
        QStringLiteral("Select StmDate, StmCount, SumOfStmAmt, SumOfStmDiscAmt, SumOfStmNetAmt"
                       " From StatementDay Where StmDate Between ? And ? Order By StmDate"),
        range(from, to));
    QList<DayIncome> days;
    // StmDate is parsed as yyyyMMdd, and a row whose date text is in another form gets an invalid
    // QDate instead of being skipped.
    while (query.next())
        days.append({QDate::fromString(query.value(0).toString(), QStringLiteral("yyyyMMdd")),
                     query.value(1).toLongLong(), Money::fromUnits(query.value(2).toLongLong()),
                     Money::fromUnits(query.value(3).toLongLong()),
                     Money::fromUnits(query.value(4).toLongLong())});
    return days;
}

QList<HourIncome> IncomeByHour(Connection& db, QDate from, QDate to)
{
    QList<HourIncome> hours(24);
    for (int hour = 0; hour < 24; ++hour)
        hours[hour].hour = hour;
    QSqlQuery query = db.openRecordset(
        QStringLiteral("Select StmHour, Sum(StmCount), Sum(SumOfStmNetAmt) From StatementHour"
                       " Where StmDate Between ? And ? Group By StmHour"),
        range(from, to));
    while (query.next()) {
        const int hour = query.value(0).toInt();
        // Hours outside 0 to 23 are dropped, so indexing the 24-slot list stays in range; an hour
        // with no rows keeps count 0 and a zero net.
        if (hour < 0 || hour > 23)
            continue;
        hours[hour].count = query.value(1).toLongLong();
        hours[hour].net = Money::fromUnits(query.value(2).toLongLong());
    }
    return hours;
}

QList<StationUse> StationUseShares(Connection& db, QDate from, QDate to)
{
    QList<StationUse> stations;
    QHash<QString, qsizetype> index;
    QSqlQuery shop = db.openRecordset(QStringLiteral("Select ComID From Computer Order By ComID"));
    while (shop.next()) {
        index.insert(shop.value(0).toString(), stations.size());
        stations.append({shop.value(0).toString()});
    }
    QSqlQuery query = db.openRecordset(
        QStringLiteral("Select StmComID, Sum(StmCount), Sum(SumOfStmTimeUse) From StatementStation"
                       " Where StmDate Between ? And ? Group By StmComID Order By StmComID"),
        range(from, to));
    // Whole days, both ends counted: March 1 to March 3 is 3 × 1440 = 4320 minutes, so a station
    // used 1080 minutes gets share 0.25. When to lies before from this comes to zero or less, and
    // every share stays 0.
    const double rangeMinutes = double(from.daysTo(to) + 1) * 24 * 60;
    while (query.next()) {
        const QString comId = query.value(0).toString();
        // A station the statements name that is not in Computer is appended after the shop's list,
        // which keeps the order the header promises.
        if (!index.contains(comId)) {
            index.insert(comId, stations.size());
            stations.append({comId});
        }
        StationUse& use = stations[index.value(comId)];
        use.count = query.value(1).toLongLong();
        use.minutes = query.value(2).toLongLong();
        use.share = rangeMinutes > 0 ? double(use.minutes) / rangeMinutes : 0;
    }
    return stations;
}
