/*
 * Values each running rental at a given moment without writing anything, and formats the time and
 * charge as text. ChargesSoFar keeps customer codes and check-ins in lists indexed like the
 * charges, looks up every customer's rates in one call, then values each rental.
 */
#include "domain/stationcharges.h"

#include "base/formatting.h"
#include "domain/rentals.h"
#include "store/connection.h"
#include "store/dbvalues.h"

#include <algorithm>

QList<StationCharge> ChargesSoFar(Connection& db, const QDateTime& now)
{
    QList<StationCharge> charges;
    QStringList custIds;
    QList<QDateTime> checkIns;
    QSqlQuery rows = db.openRecordset(QStringLiteral("Select ComID, CustID, CustName, ComChkIn From Computer"
                                                     " Where ComRecSts='1' Order By ComID"));
    while (rows.next()) {
        StationCharge station;
        station.comId = rows.value(0).toString();
        custIds << trimmedText(rows.value(1));
        station.custName = trimmedText(rows.value(2));
        checkIns << fromDbMoment(rows.value(3));
        charges.append(station);
    }
    // Releases the query before the rate lookups run their own statements on the same connection.
    rows.finish();
    if (charges.isEmpty())
        return charges;
    // A code missing from the map yields a default-constructed RentRates through QHash::value.
    const QHash<QString, RentRates> rates = CustomerRates(db, custIds, ShopRates(db));
    for (qsizetype i = 0; i < charges.size(); ++i) {
        const RentalCharge charge = ValueRental(checkIns.at(i), now, rates.value(custIds.at(i)));
        charges[i].minutes = charge.minutes;
        charges[i].charge = charge.rent;
    }
    return charges;
}

QString UsedTimeText(qint64 minutes)
{
    // A rental can run past 99 hours; the booked-time text would keep only two digits of them.
    const qint64 used = std::max<qint64>(minutes, 0);
    return QStringLiteral("%1.%2")
        .arg(used / 60, 2, 10, QLatin1Char('0'))
        .arg(used % 60, 2, 10, QLatin1Char('0'));
}

QString ChargeAmountText(Money charge)
{
    return FormatAmount(charge, true, 0) + QStringLiteral(" บาท");
}

QString ChargeText(const StationCharge& charge)
{
    return UsedTimeText(charge.minutes) + QStringLiteral(" ชม. · ") + ChargeAmountText(charge.charge);
}

QString ChargeStatusText(const StationCharge& charge)
{
    return QStringLiteral("com-") + charge.comId + QStringLiteral(" · ") + ChargeText(charge);
}
