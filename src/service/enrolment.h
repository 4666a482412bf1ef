#pragma once

#include <QDateTime>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

#include <optional>

class Connection;

// Enrolling the shop's stations: the shop's authority issues each a certificate, written with the
// service's address into a bundle to copy onto the station, and the books keep its fingerprint.
namespace Enrolment {

inline constexpr auto ServiceKeyFile = "station-service.key";
inline constexpr auto ServiceCertificateFile = "station-service.crt";
constexpr int StationYears = 3;

// Where the shop's authority and the service's own certificate live: the folder of a database
// file; for a server database, the user's data folder (of the account that runs the service).
QString authorityFolder(const QString& database);

// What the station service proves itself with.
struct ServiceIdentity {
    QSslKey key;
    QSslCertificate certificate;
    QSslCertificate authority;
};
// The identity kept in `folder`; nothing when no station was ever enrolled there.
std::optional<ServiceIdentity> loadServiceIdentity(const QString& folder, QString* fault = nullptr);

// What a command did, in the operator's words.
struct Outcome {
    bool done = false;
    QString message;
};

// The one enrolment of the counter's window and its command line, done for the operator the
// connection names (written in the record). Refuses a station beyond the shop's station count.
// Makes the authority on first use, the service's certificate when there is none or it names
// another address than the settings', and a certificate for station `station`; writes the bundle
// into `bundleFolder` and records the certificate (the station's earlier ones are revoked). A
// running service takes the station up within a second or two (StationService).
Outcome enrol(Connection& db, const QString& folder, int station, const QString& bundleFolder,
              const QDateTime& now);
// Why station `station` can't be enrolled in this shop, or nothing.
std::optional<QString> refusal(Connection& db, int station);
// Who takes a new enrolment up, as the one who enrolled is told: the counter on a file; on a
// server, the service run on this machine and account (the authority's folder is its).
QString takenUp(const QString& database);
// What to do at the station with the bundle written into `bundleFolder`: three lines.
QStringList nextSteps(int station, const QString& bundleFolder);
// Revokes the station's certificates: the service refuses them from then on.
Outcome forget(Connection& db, int station, const QDateTime& now);

// The address the bundles give for the service: the setting, or this machine's name.
QString serviceAddress(Connection& db);

} // namespace Enrolment
