#pragma once

#include <QString>

class Connection;

// How the station service reaches the shop's rental PCs and what they do, kept beside the shop's
// other settings.
struct StationLinkSettings {
    enum class AtEnd { Lock = 0, Warn = 1 };
    static constexpr quint16 DefaultPort = 48620;
    static constexpr int DefaultGraceMinutes = 10;

    quint16 port = DefaultPort;
    // The name or address the stations' bundles give for the service; empty: this machine's name.
    QString address;
    // The service listens on every network of the machine, not only on the address above.
    bool everyNetwork = false;
    // At the end of the booked play time the station locks, or only warns the customer.
    AtEnd atEnd = AtEnd::Lock;
    // How long a station in use without a booked end keeps running when its link is lost.
    int graceMinutes = DefaultGraceMinutes;

    friend bool operator==(const StationLinkSettings&, const StationLinkSettings&) = default;
};

// The stored settings; the defaults above when none were saved. Writes nothing.
StationLinkSettings LoadStationLinkSettings(Connection& db);
// Replaces the stored settings. A port of 0 or a grace below 1 or above a day is brought into range.
void SaveStationLinkSettings(Connection& db, const StationLinkSettings& settings);
// The same inside the caller's transaction.
void WriteStationLinkSettings(Connection& db, const StationLinkSettings& settings);
// The shop's name as the stations show it (the settings' name, or the delivered one).
QString ReadShopName(Connection& db);
