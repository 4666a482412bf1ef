/*
 * Does the database side of start-up in one transaction and builds the station board from the
 * Computer table. RunStartup makes sure a settings row exists, purges old statements only when a
 * single day is due, reads the shop's name and station count, then hands that count to
 * PrepareStationBoard. PrepareStationBoard frees stations above the count and then reads the board
 * through ReadStationBoard. ReadStationBoard only reads: it lists the rentals marked '1' up to the
 * count and flags overdue ones. RentalSettled compares a station's stored check-out with a
 * rental's check-in.
 */
#include "domain/stationboard.h"

#include "base/formatting.h"
#include "base/stations.h"
#include "domain/statementpurge.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"

namespace {

void ensureSettingsRow(Connection& db)
{
    // Only an empty table gets the default row; an existing row is left as it stands, whatever its
    // values.
    if (db.selectValue(QStringLiteral("Select count(*) From CafeSetup")).toInt() > 0)
        return;
    const QString shop = QStringLiteral("ร้านอินเตอร์เน็ต");
    db.execute(QStringLiteral("Insert Into CafeSetup (CafeName, CafeAddress, CafeRentRate, CafeMinRentAmt,"
                              " CafeComNum, CafeIsUse, CafeRecSts) Values (?, ?, 20, 0, 10, '0', '1')"),
               {shop, shop});
}

// The last day to purge, when more than that one day is left for after the board is shown.
QString purgeOldStatements(Connection& db, QDate today)
{
    // One calendar year back; from 29 February that is 28 February.
    const QString code = DateToCode(today.addYears(-1));
    // When the rows to go span more than one day, nothing is deleted here and the day code is
    // handed back so a StatementPurge can take them in batches later; an empty text means nothing
    // is left over.
    if (!StatementPurge::oneDayAtMost(db, code))
        return code;
    StatementPurge::purgeAtOnce(db, code);
    return QString();
}

ShopIdentity readShopIdentity(Connection& db)
{
    ShopIdentity shop;
    // With no row, the ShopIdentity defaults stand: its default name and 20 stations.
    QSqlQuery row = db.openRecordset(QStringLiteral("Select CafeName, CafeComNum  From CafeSetup"));
    if (row.next()) {
        shop.stationCount = row.value(1).toInt();
        shop.cafeName = row.value(0).toString();
    }
    return shop;
}

} // namespace

StartupResult RunStartup(Connection& db, const QDateTime& now)
{
    // Every step below shares this one transaction, committed once after the board has been read.
    Transaction transaction(db);
    ensureSettingsRow(db);
    StartupResult result;
    result.purgeLater = purgeOldStatements(db, now.date());
    result.shop = readShopIdentity(db);
    // Runs after the count is read, so the stations freed are those above the stored count.
    result.board = PrepareStationBoard(db, result.shop.stationCount, now);
    transaction.commit();
    return result;
}

int ReadStationCount(Connection& db)
{
    return StationCountOf(db.selectValue(QStringLiteral("Select CafeComNum  From CafeSetup")));
}

int StationCountOf(const QVariant& stored)
{
    // Null stands for a missing settings row; 20 matches ShopIdentity's default count.
    return stored.isNull() ? 20 : stored.toInt();
}

StationBoardData PrepareStationBoard(Connection& db, int stationCount, const QDateTime& now)
{
    // ComID is compared as text with the count formatted by Stations::number, so the order only
    // holds when both share that form.
    const QString top = Stations::number(stationCount);
    // A rental on a station above the count is dropped without a statement.
    db.execute(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID > ? And ComRecSts <> '0'"),
               {top});
    return ReadStationBoard(db, stationCount, now);
}

StationBoardData ReadStationBoard(Connection& db, int stationCount, const QDateTime& now)
{
    const QString top = Stations::number(stationCount);
    StationBoardData board;
    board.stationCount = stationCount;
    QSqlQuery rows =
        db.openRecordset(QStringLiteral("Select ComID, CustID, CustName, ComChkIn, ComTimeLock"
                                        "  From Computer Where ComID <= ? And ComRecSts='1' Order By ComID"),
                         {top});
    while (rows.next()) {
        OccupiedStation station;
        station.comId = rows.value(0).toString();
        station.custId = trimmedText(rows.value(1));
        station.custName = trimmedText(rows.value(2));
        station.checkIn = fromDbMoment(rows.value(3));
        station.timeLock = rows.value(4).toInt();
        // Strictly more minutes than booked: with 60 booked, 60 minutes used is not overdue but 61
        // is; a timeLock of 0 is never overdue.
        station.overdue = station.timeLock > 0 && MinutesElapsed(station.checkIn, now) > station.timeLock;
        board.occupied.append(station);
    }
    return board;
}

bool RentalSettled(Connection& db, const QString& comId, const QDateTime& checkIn)
{
    const QDateTime checkOut = fromDbMoment(
        db.selectValue(QStringLiteral("Select ComChkOut From Computer Where ComID = ?"), {comId}));
    // A null check-out reads as not settled, and a check-out earlier than this check-in belongs to
    // an earlier rental.
    return checkOut.isValid() && checkOut >= checkIn;
}
