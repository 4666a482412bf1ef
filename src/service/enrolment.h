#pragma once

#include <QDateTime>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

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

// Makes the authority on first use, the service's certificate when there is none or it names
// another address than the settings', and a certificate for station `station`; writes the bundle
// into `bundleFolder` and records the certificate (the station's earlier ones are revoked).
Outcome enrol(Connection& db, const QString& folder, int station, const QString& bundleFolder,
              const QDateTime& now);
// Revokes the station's certificates: the service refuses them from then on.
Outcome forget(Connection& db, int station, const QDateTime& now);

// The address the bundles give for the service: the setting, or this machine's name.
QString serviceAddress(Connection& db);

} // namespace Enrolment
