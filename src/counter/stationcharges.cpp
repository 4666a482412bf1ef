/*
 * Lists the charge each rented station has run up so far. It reads the Computer rows marked
 * rented, counts minutes from check-in to the given moment, and computes the rent from the
 * customer's rates, falling back to the shop's.
 */
#include "counter/stationcharges.h"

#include "common/formatting.h"
#include "common/stations.h"
#include "console/rentals.h"
#include "data/database.h"
#include "data/dbvalues.h"

#include <QHash>

QList<StationCharge> ChargesSoFar(const QDateTime& now)
{
    const RentRates shop = ShopRates();
    // Several stations may be rented by customers of one member type; each code is looked up once.
    QHash<QString, RentRates> ratesOf;
    QList<StationCharge> charges;
    QSqlQuery rows = OpenRecordset(QStringLiteral("Select ComID, CustID, CustName, ComChkIn From Computer"
                                                  " Where ComRecSts='1' Order By ComID"));
    while (rows.next()) {
        StationCharge station;
        station.comId = rows.value(0).toString();
        const QString custId = trimmedText(rows.value(1));
        station.custName = trimmedText(rows.value(2));
        const QDateTime checkIn = fromDbMoment(rows.value(3));
        // A check-in that cannot be read counts as zero minutes.
        station.minutes = checkIn.isValid() ? MinutesElapsed(checkIn, now) : 0;
        // The cache key is the trimmed customer ID, so stations without a customer share the entry
        // for the empty ID.
        auto rates = ratesOf.constFind(custId);
        if (rates == ratesOf.cend())
            rates = ratesOf.insert(custId, CustomerRates(custId, shop));
        station.charge = ComputeRent(station.minutes, rates->rate, rates->minimum);
        charges.append(station);
    }
    return charges;
}

QString ChargeText(const StationCharge& charge)
{
    const QString time = charge.minutes > 0 ? MinutesToTimeText(charge.minutes) : QStringLiteral("00.00");
    // Shows whole baht with no decimals, and the time as 00.00 when no minutes have passed.
    return time + QStringLiteral(" ชม. · ") + FormatAmount(charge.charge, true, 0) + QStringLiteral(" บาท");
}

QString ChargeStatusText(const StationCharge& charge)
{
    return QStringLiteral("com-") + charge.comId + QStringLiteral(" · ") + ChargeText(charge);
}
