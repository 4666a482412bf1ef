/*
 * Keeps the table of station certificates. enrol and forget each run in their own transaction:
 * they revoke the station's good certificates, write an audit row and queue a change notice that
 * goes out at commit. enrol also inserts the new certificate. stationOf and list only read, and
 * they see revoked rows only through their EnrRevoked value.
 */
#include "domain/stationenrolments.h"

#include "domain/auditlog.h"
#include "store/changenotifier.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"

namespace StationEnrolments {

namespace {

int revoke(Connection& db, const QString& comId, const QDateTime& now)
{
    // Stamps every unrevoked row of the station with the revocation time and gives how many
    // changed; rows already revoked keep their earlier time.
    return db.execute(
        QStringLiteral(
            "Update StationEnrolment Set EnrRevoked = ? Where EnrComID = ? And EnrRevoked Is Null"),
        {toDbMoment(now), comId});
}

} // namespace

void enrol(Connection& db, const QString& comId, const QString& fingerprint, const QDateTime& now,
           const QString& bundleFolder)
{
    Transaction transaction(db);
    // Revoking before the insert means a station has at most one good certificate after each
    // enrol.
    revoke(db, comId, now);
    db.execute(QStringLiteral(
                   "Insert Into StationEnrolment (EnrFingerprint, EnrComID, EnrEnrolled) Values (?, ?, ?)"),
               {fingerprint, comId, toDbMoment(now)});
    AuditLog::write(db, {AuditLog::Action::StationEnrol, comId, {}, {}, bundleFolder}, now);
    db.notifyAtCommit(ChangeNotifier::Channel);
    transaction.commit();
}

int forget(Connection& db, const QString& comId, const QDateTime& now)
{
    Transaction transaction(db);
    const int revoked = revoke(db, comId, now);
    // The audit row is written only when something was revoked, but the notice is sent either way.
    if (revoked > 0)
        AuditLog::write(db, {AuditLog::Action::StationForget, comId, {}, {}, {}}, now);
    // A station linked with a revoked certificate is dropped at once.
    db.notifyAtCommit(ChangeNotifier::Channel);
    transaction.commit();
    return revoked;
}

QString stationOf(Connection& db, const QString& fingerprint)
{
    // No good certificate with this fingerprint gives a null value, read as an empty text.
    return db
        .selectValue(
            QStringLiteral(
                "Select EnrComID From StationEnrolment Where EnrFingerprint = ? And EnrRevoked Is Null"),
            {fingerprint})
        .toString();
}

QList<StationEnrolment> list(Connection& db)
{
    QList<StationEnrolment> enrolments;
    QSqlQuery rows =
        db.openRecordset(QStringLiteral("Select EnrComID, EnrFingerprint, EnrEnrolled, EnrRevoked From "
                                        "StationEnrolment Order By EnrComID, EnrEnrolled"));
    while (rows.next())
        enrolments.append({rows.value(0).toString(), rows.value(1).toString(), fromDbMoment(rows.value(2)),
                           rows.value(3).isNull() ? QDateTime() : fromDbMoment(rows.value(3))});
    return enrolments;
}

} // namespace StationEnrolments
