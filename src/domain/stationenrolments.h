#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class Connection;

// The certificates issued to the shop's stations, each known by its SHA-256 fingerprint (lower-case
// hex). The station service serves only a certificate enrolled here and not revoked.
struct StationEnrolment {
    QString comId; // "07"
    QString fingerprint;
    QDateTime enrolled;
    QDateTime revoked; // null while the certificate is good
};

namespace StationEnrolments {

// Records a new certificate for the station; its earlier ones are revoked and the record's row
// (naming the connection's operator and `bundleFolder`) written in the same transaction.
void enrol(Connection& db, const QString& comId, const QString& fingerprint, const QDateTime& now,
           const QString& bundleFolder = QString());
// Revokes every good certificate of the station, with the record's row when there were any; gives
// how many there were.
int forget(Connection& db, const QString& comId, const QDateTime& now);
// The station whose good certificate has this fingerprint, or an empty text.
QString stationOf(Connection& db, const QString& fingerprint);
// Every certificate ever enrolled, by station and then enrolment.
QList<StationEnrolment> list(Connection& db);

} // namespace StationEnrolments
