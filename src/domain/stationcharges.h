#pragma once

#include "base/money.h"

#include <QDateTime>
#include <QList>
#include <QString>

class Connection;

// What each running rental would cost if it were paid now: the same valuation as a check-out, but
// nothing is written, so the operator can answer "how much?" at any time.
struct StationCharge {
    QString comId;
    QString custName; // trimmed
    qint64 minutes = 0;
    Money charge;
};

// Every occupied station, in station order, valued at `now` at its customer's rates.
QList<StationCharge> ChargesSoFar(Connection& db, const QDateTime& now);

// The time used as hh.mm with all its hours: "01.35", "101.00"; "00.00" before the first minute.
QString UsedTimeText(qint64 minutes);
// The charge in whole baht: "2,020 บาท".
QString ChargeAmountText(Money charge);
// "01.35 ชม. · 32 บาท": the time used and the charge together.
QString ChargeText(const StationCharge& charge);
// The same after the station's board text: "com-05 · 01.35 ชม. · 32 บาท".
QString ChargeStatusText(const StationCharge& charge);
