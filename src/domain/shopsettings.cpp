#include "domain/shopsettings.h"

#include "base/clock.h"
#include "base/formatting.h"
#include "base/stations.h"
#include "domain/auditlog.h"
#include "store/changenotifier.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"

#include <cmath>

ShopSettings ShopSettings::fromTexts(const QString& name, const QString& address, const QString& rentRate,
                                     const QString& minRentAmt, const QString& stationCount)
{
    ShopSettings settings;
    settings.cafeName = name.trimmed();
    settings.cafeAddress = address.trimmed();
    settings.rentRate = LeadingAmount(rentRate);
    settings.minRentAmt = LeadingAmount(minRentAmt);
    settings.stationCount = ShopSetup::StationCountValue(stationCount);
    return settings;
}

namespace ShopSetup {

namespace {

void insertSettingsRow(Connection& db, const ShopSettings& settings)
{
    db.execute(QStringLiteral(
                   "Insert Into CafeSetup (CafeName, CafeAddress, CafeRentRate, CafeMinRentAmt, CafeComNum,"
                   " CafeIsUse, CafeRecSts) Values (?, ?, ?, ?, ?, '0', '1')"),
               {settings.cafeName, settings.cafeAddress, settings.rentRate.toVariant(),
                settings.minRentAmt.toVariant(), settings.stationCount});
}

QString recordedSettings(const std::optional<ShopSettings>& settings)
{
    if (!settings)
        return {};
    return QStringList{settings->cafeName, settings->cafeAddress, FormatAmount(settings->rentRate, true, 2),
                       FormatAmount(settings->minRentAmt, true, 2), QString::number(settings->stationCount)}
        .join(QStringLiteral(" | "));
}

QString recordedStationSettings(const StationLinkSettings& settings)
{
    return QStringList{QString::number(settings.port), settings.address,
                       settings.atEnd == StationLinkSettings::AtEnd::Lock ? QStringLiteral("lock")
                                                                          : QStringLiteral("warn"),
                       QString::number(settings.graceMinutes)}
        .join(QStringLiteral(" | "));
}

} // namespace

std::optional<ShopSettings> LoadSettings(Connection& db)
{
    QSqlQuery row = db.openRecordset(
        QStringLiteral("Select CafeName, CafeAddress, CafeRentRate, CafeMinRentAmt, CafeComNum"
                       " From CafeSetup Order By rowid Limit 1"));
    if (row.next()) {
        ShopSettings settings;
        settings.cafeName = trimmedText(row.value(0));
        settings.cafeAddress = trimmedText(row.value(1));
        settings.rentRate = Money::fromVariant(row.value(2));
        settings.minRentAmt = Money::fromVariant(row.value(3));
        settings.stationCount = row.value(4).toInt();
        return settings;
    }
    row.finish();
    // One statement, so that a row written meanwhile is not doubled.
    db.execute(QStringLiteral(
                   "Insert Into CafeSetup (CafeName, CafeAddress, CafeRentRate, CafeMinRentAmt, CafeComNum,"
                   " CafeIsUse, CafeRecSts) Select ?, ?, 20, 0, ?, '0', '1'"
                   " Where Not Exists (Select 1 From CafeSetup)"),
               {DefaultName, DefaultName, DefaultStationCount});
    return std::nullopt;
}

int StationCountValue(const QString& text)
{
    // Clamped before the conversion: a long run of digits must not overflow an int.
    const double value = std::trunc(LeadingNumber(text));
    if (value < 0)
        return 0;
    return value > 100000 ? 100000 : int(value);
}

StationCountCheck CheckStationCount(const QString& text)
{
    // The typed value is compared whole: 54.5 is above the most, though its whole part is not.
    if (LeadingNumber(text) > Stations::MaxCount)
        return {Stations::MaxCount, StationCountCheck::AboveMax};
    const int count = StationCountValue(text);
    if (count < 1)
        return {DefaultStationCount, StationCountCheck::BelowOne};
    return {count, StationCountCheck::Accepted};
}

namespace {

bool writeSettings(Connection& db, const ShopSettings& settings)
{
    const QString before = recordedSettings(LoadSettings(db));
    const QVariant rowId =
        db.selectValue(QStringLiteral("Select rowid From CafeSetup Order By rowid Limit 1"));
    bool countChanged = true;
    if (rowId.isNull()) {
        // The row has gone since the window loaded it: the operator's settings are kept anyway.
        insertSettingsRow(db, settings);
    } else {
        const QVariant stored =
            db.selectValue(QStringLiteral("Select CafeComNum From CafeSetup Where rowid = ?"), {rowId});
        countChanged = stored.isNull() || stored.toInt() != settings.stationCount;
        db.execute(QStringLiteral("Update CafeSetup Set CafeName = ?, CafeAddress = ?, CafeRentRate = ?,"
                                  " CafeMinRentAmt = ?, CafeComNum = ? Where rowid = ?"),
                   {settings.cafeName, settings.cafeAddress, settings.rentRate.toVariant(),
                    settings.minRentAmt.toVariant(), settings.stationCount, rowId});
    }
    if (countChanged) {
        // A rental on a station above the new count is dropped without a statement.
        db.execute(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID > ? And ComRecSts <> '0'"),
                   {Stations::number(settings.stationCount)});
        db.notifyAtCommit(ChangeNotifier::Channel);
    }
    AuditLog::write(db, {AuditLog::Action::Settings, {}, {}, before, recordedSettings(settings)},
                    Clock::now());
    return countChanged;
}

} // namespace

bool SaveSettings(Connection& db, const ShopSettings& settings)
{
    Transaction transaction(db);
    const bool countChanged = writeSettings(db, settings);
    transaction.commit();
    return countChanged;
}

bool SaveSettings(Connection& db, const ShopSettings& settings, const StationLinkSettings& stations)
{
    Transaction transaction(db);
    const bool countChanged = writeSettings(db, settings);
    const StationLinkSettings stationsBefore = LoadStationLinkSettings(db);
    WriteStationLinkSettings(db, stations);
    if (stationsBefore != stations) {
        AuditLog::write(db,
                        {AuditLog::Action::Settings, {}, {}, recordedStationSettings(stationsBefore),
                         recordedStationSettings(stations)},
                        Clock::now());
    }
    transaction.commit();
    return countChanged;
}

} // namespace ShopSetup
