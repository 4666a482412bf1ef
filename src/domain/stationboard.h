#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class Connection;

// One running rental as the board shows it.
struct OccupiedStation
{
    QString comId;
    QString custId;   // trimmed; empty for a walk-in
    QString custName; // trimmed
    QDateTime checkIn;
    int timeLock = 0; // booked minutes, 0 = no limit
    bool overdue = false; // more minutes used than booked: the row starts red
};

struct StationBoardData
{
    int stationCount = 0;
    QList<OccupiedStation> occupied; // within the count, in station order
};

struct ShopIdentity
{
    QString cafeName = QStringLiteral("Internet Cafe");
    int stationCount = 20;
};

// The database side of start-up, in order: the settings row made sure of, statements of a year
// ago and earlier purged, the shop's name and station count read, stations above the count freed
// and the running rentals read. One transaction: one durable commit. Only one day's statements
// are purged here; more are left to a StatementPurge up to `purgeLater` (yyyymmdd), once the board
// is up.
struct StartupResult
{
    ShopIdentity shop;
    StationBoardData board;
    QString purgeLater;
};
StartupResult RunStartup(Connection& db, const QDateTime& now);

// The station count stored in the settings (20 when there is no row).
int ReadStationCount(Connection& db);
// The same from the settings' CafeComNum as another statement read it (null: no row).
int StationCountOf(const QVariant& stored);
// Frees the stations above the count and reads the running rentals within it.
StationBoardData PrepareStationBoard(Connection& db, int stationCount, const QDateTime& now);
// The running rentals within the count as they stand, writing nothing: what another counter did
// shows on this one's board.
StationBoardData ReadStationBoard(Connection& db, int stationCount, const QDateTime& now);

// Whether the rental that began at checkIn on the station was ended at the counter, paid or
// cancelled: the valuation of its end is on the station's row. A reset or a lowered station count
// frees the row without one.
bool RentalSettled(Connection& db, const QString& comId, const QDateTime& checkIn);
