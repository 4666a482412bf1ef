#pragma once

#include "base/money.h"
#include "domain/stationlinksettings.h"

#include <QString>

#include <optional>

class Connection;

// The shop's own settings: the one CafeSetup row.
struct ShopSettings
{
    QString cafeName;
    QString cafeAddress;
    Money rentRate;   // general hourly rate
    Money minRentAmt; // general minimum charge
    int stationCount = 0;

    // The settings as the window's fields give them: texts trimmed, numbers read as the leading
    // number of each field (a field without one reads as 0).
    static ShopSettings fromTexts(const QString& name, const QString& address, const QString& rentRate,
                                  const QString& minRentAmt, const QString& stationCount);
};

namespace ShopSetup {

// What the settings window writes when it finds no settings row.
inline const QString DefaultName = QStringLiteral("Internet Cafe");
constexpr int DefaultStationCount = 10;

// The stored settings. When the table is empty the default row is written and nothing is given
// back, so that the window's fields stay empty.
std::optional<ShopSettings> LoadSettings(Connection& db);

// The station count typed by the operator, brought into 1 to 54.
struct StationCountCheck
{
    enum Correction { Accepted, BelowOne, AboveMax };
    int count = 0;
    Correction correction = Accepted;
};
StationCountCheck CheckStationCount(const QString& text);

// The whole part of a count text's leading number.
int StationCountValue(const QString& text);

// Writes the settings; the station count must be in 1 to 54 (CheckStationCount). When the station count differs from the stored one, the stations above
// the new count are freed in the same transaction: either the new count and its free stations
// are stored, or neither. Gives whether the count changed (the board must then be rebuilt).
bool SaveSettings(Connection& db, const ShopSettings& settings);
// The same with the stations' link settings, in the one transaction of the settings window.
bool SaveSettings(Connection& db, const ShopSettings& settings, const StationLinkSettings& stations);

// A settings row of the record as the owner reads it: the settings that changed, one a line in
// words ("ช่วงผ่อนผัน 10 นาที"), before apart from after. The rows keep the values as they were
// written (the record's chain covers them), so this reads every row ever written; a text of
// another shape is shown as it stands.
struct RecordedChange {
    QString before;
    QString after;
};
RecordedChange DescribeRecordedSettings(const QString& before, const QString& after);

} // namespace ShopSetup
