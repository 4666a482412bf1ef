#pragma once

#include <QDate>
#include <QString>

// A busy year of a full shop, for benchmarks: 54 stations, about 1,100 paid rentals a day for the
// 365 days up to `today` (about 400,000 statements), about 4,000 cancellations, 20,000 members of
// 10 member types, and 20 stations occupied, some with booked time. The same seed gives the same
// rows. Refuses an existing file.
struct BusyYear
{
    int days = 365;
    int rentalsPerDay = 1100;
    int cancellations = 4000;
    int members = 20000;
    int memberTypes = 10;
    int occupiedStations = 20;
    quint32 seed = 20261212;
};

void createBusyYearDatabase(const QString& path, QDate today, const BusyYear& shape = BusyYear());

// A copy of the busy-year database for one benchmark run, made once per process in a temporary
// folder (the generated master is kept in the system's temporary folder between runs).
QString busyYearDatabase(QDate today);
