/*
 * Reads and writes the single StationSetup row. Loading reads the first row and replaces
 * out-of-range values with the defaults. Writing replaces the whole table with one row whose
 * values are brought into range, and queues a change notice for commit. SaveStationLinkSettings
 * wraps the write in its own transaction; WriteStationLinkSettings expects the caller's.
 * ReadShopName reads CafeSetup.
 */
#include "domain/stationlinksettings.h"

#include "domain/stationboard.h"
#include "store/changenotifier.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"

#include <algorithm>

namespace {

constexpr int LongestGraceMinutes = 24 * 60;

} // namespace

StationLinkSettings LoadStationLinkSettings(Connection& db)
{
    StationLinkSettings settings;
    QSqlQuery row = db.openRecordset(QStringLiteral(
        "Select StsPort, StsAddress, StsAtEnd, StsGraceMinutes, StsEveryNetwork From StationSetup Limit 1"));
    // No row: every field keeps its declared default.
    if (!row.next())
        return settings;
    const int port = row.value(0).toInt();
    // A port of 0 or 70000 falls back to DefaultPort.
    settings.port = port >= 1 && port <= 65535 ? quint16(port) : StationLinkSettings::DefaultPort;
    settings.address = trimmedText(row.value(1));
    // Any stored value other than Warn's 1 reads as Lock.
    settings.atEnd = row.value(2).toInt() == int(StationLinkSettings::AtEnd::Warn)
                         ? StationLinkSettings::AtEnd::Warn
                         : StationLinkSettings::AtEnd::Lock;
    const int grace = row.value(3).toInt();
    settings.graceMinutes =
        grace >= 1 && grace <= LongestGraceMinutes ? grace : StationLinkSettings::DefaultGraceMinutes;
    settings.everyNetwork = row.value(4).toInt() != 0;
    return settings;
}

void SaveStationLinkSettings(Connection& db, const StationLinkSettings& settings)
{
    Transaction transaction(db);
    WriteStationLinkSettings(db, settings);
    transaction.commit();
}

void WriteStationLinkSettings(Connection& db, const StationLinkSettings& settings)
{
    // Delete and insert leave exactly one row; they must share a transaction so that both are
    // committed together.
    db.execute(QStringLiteral("Delete From StationSetup"));
    db.execute(
        QStringLiteral(
            "Insert Into StationSetup (StsPort, StsAddress, StsAtEnd, StsGraceMinutes, StsEveryNetwork)"
            " Values (?, ?, ?, ?, ?)"),
        {settings.port == 0 ? int(StationLinkSettings::DefaultPort) : int(settings.port),
         settings.address.trimmed(), int(settings.atEnd),
         std::clamp(settings.graceMinutes, 1, LongestGraceMinutes), int(settings.everyNetwork)});
    // The stations are told at once what happens at their booked end.
    db.notifyAtCommit(ChangeNotifier::Channel);
}

QString ReadShopName(Connection& db)
{
    const QVariant name = db.selectValue(QStringLiteral("Select CafeName From CafeSetup"));
    // No settings row gives ShopIdentity's default name; otherwise the stored name is trimmed.
    return name.isNull() ? ShopIdentity().cafeName : trimmedText(name);
}
