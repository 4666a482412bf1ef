#pragma once

#include "base/money.h"

#include <QDate>
#include <QList>
#include <QString>

class Connection;

// The figures behind the owner's charts over whole days from .. to, read from the sums the
// database keeps in step with Statement: a range of ten years costs a few thousand rows, not
// millions.

struct DayIncome {
    QDate day;
    qint64 count = 0;
    Money rent;
    Money discount;
    Money net;
};
// One entry per day with paid rentals, in date order: the income summary's day lines.
QList<DayIncome> IncomeByDay(Connection& db, QDate from, QDate to);

struct HourIncome {
    int hour = 0; // of the check-out, 0 to 23
    qint64 count = 0;
    Money net;
};
// Always 24 entries, hour 0 first.
QList<HourIncome> IncomeByHour(Connection& db, QDate from, QDate to);

struct StationUse {
    QString comId;
    qint64 count = 0;
    qint64 minutes = 0;
    double share = 0; // of the range's minutes, 0 to 1 (more when rentals overlapped on a station)
};
// The shop's stations in their order, then any other station the statements name.
QList<StationUse> StationUseShares(Connection& db, QDate from, QDate to);
