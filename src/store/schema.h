#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace Schema {

// The version this program writes and expects in PRAGMA user_version.
constexpr int CurrentVersion = 12;

// The order of the member list: codes of digits only by their value (fewer significant digits
// first, then the digits as text: the order of the code padded with zeros, and still numeric for
// codes longer than ten digits), then the other codes in text order. An index of Member follows
// exactly these terms, so a statement must order by them word for word to be served by it.
inline const QString MemberCodeOrder = QStringLiteral(
    " (MemID = '' Or MemID Glob '*[^0-9]*'),"
    " (Case When MemID <> '' And MemID Not Glob '*[^0-9]*' Then length(ltrim(MemID, '0')) Else 0 End),"
    " (Case When MemID <> '' And MemID Not Glob '*[^0-9]*' Then ltrim(MemID, '0') Else MemID End),"
    " MemID");

// Writes into MemberNameGram the pieces of every placed member's name (NameRank above zero): each
// distinct piece of one and of two characters, ASCII capitals made small as LIKE folds them, pieces
// holding a blank left out (a text of one or two characters searched has none). MemberNameGrams
// makes exactly the same pieces for a single name.
inline const QString FillMemberNameGrams = QStringLiteral(
    "WITH RECURSIVE Piece (NameRank, Name, Position) AS ("
    " SELECT NameRank, lower(MemName), 1 FROM MemberNameOrder WHERE NameRank > 0 AND MemName <> ''"
    " UNION ALL SELECT NameRank, Name, Position + 1 FROM Piece WHERE Position < length(Name))"
    " INSERT INTO MemberNameGram (Gram, NameRank)"
    " SELECT substr(Name, Position, 1), NameRank FROM Piece WHERE substr(Name, Position, 1) <> ' '"
    " UNION"
    " SELECT substr(Name, Position, 2), NameRank FROM Piece"
    " WHERE Position < length(Name) AND substr(Name, Position, 2) NOT LIKE '% %'");

// Version 7, on both engines: the opening float of each cash-up, the cash put in the drawer as
// change before the shift; cash-ups made before it had none.
inline const QStringList Version7 = {
    QStringLiteral("ALTER TABLE CashUp ADD COLUMN CupFloat NUMERIC NOT NULL DEFAULT 0"),
};

// Version 8, on SQLite: the staff accounts (a password only as its Argon2id hash; AccRole 'O' the
// owner, 'S' staff; wrong passwords counted towards a lock until AccLockedUntil) and the owner's
// limit on the discount staff may give (none while the table has no row). The server's tables are
// the same in its own words.
extern const QStringList Version8;

// Version 9, on SQLite (SchemaPostgres has its own words for it): the record of what was done,
// AuditLog, which no statement may change or delete, whoever sends it; who took each payment
// (PayOperator) and who made each cash-up (CupOperator), empty for a shop without accounts.
extern const QStringList Version9;

// Version 10 (the server has its own words for it): the stations enrolled to the station service, each
// certificate by its SHA-256 fingerprint (a station enrolled again gets a new one, the old one revoked), and
// the service's settings, one row beside the shop's.
inline const QStringList Version10 = {
    QStringLiteral("CREATE TABLE StationEnrolment (EnrFingerprint TEXT NOT NULL PRIMARY KEY,"
                   " EnrComID TEXT NOT NULL, EnrEnrolled TEXT NOT NULL, EnrRevoked TEXT)"),
    QStringLiteral("CREATE INDEX StationEnrolmentByStation ON StationEnrolment (EnrComID)"),
    QStringLiteral("CREATE TABLE StationSetup (StsPort INTEGER NOT NULL DEFAULT 48620,"
                   " StsAddress TEXT NOT NULL DEFAULT '', StsAtEnd INTEGER NOT NULL DEFAULT 0,"
                   " StsGraceMinutes INTEGER NOT NULL DEFAULT 10)"),
};

// Version 11: the owner's choice that the station service listens on every network of the machine
// rather than only on the address the stations are given. The same words on both engines.
inline const QStringList Version11 = {
    QStringLiteral("ALTER TABLE StationSetup ADD COLUMN StsEveryNetwork INTEGER NOT NULL DEFAULT 0"),
};

// Version 12, on both engines: each row of the record carries the link of its chain (LogChain),
// LogHash; the rows written before are chained by the migration itself.
// The index finds the row written with a statement, a cancellation or a cash-up.
inline const QString AddLogHash =
    QStringLiteral("ALTER TABLE AuditLog ADD COLUMN LogHash TEXT NOT NULL DEFAULT ''");
// A row a counter's role writes on a server is timed by the server (LogTime); the moment the counter
// gave, which its statement, cancellation or cash-up also carries, is kept beside it. Empty on a
// file and for the owner's role, whose LogTime is the moment given.
inline const QString AddLogStated =
    QStringLiteral("ALTER TABLE AuditLog ADD COLUMN LogStated TEXT NOT NULL DEFAULT ''");
inline const QString IndexLogByStatement =
    QStringLiteral("CREATE INDEX AuditLogByStatement ON AuditLog (LogStmID, LogAction)");

// The trigger statement that takes away the pieces of the name of `row` (old) from MemberNameGram,
// in words both engines read alike.
QString takeMemberNameGramsOf(const QString& row);

// Brings the database at `path` from an older version up to CurrentVersion inside one
// transaction. Refuses a file that is not one of ours (version 0) or that a newer program wrote.
void migrate(QSqlDatabase& db, const QString& path);

// Writes the rows the shop is delivered with, on either engine, inside the caller's transaction:
// the stations "01" to "54" all free and the built-in member type "00".
void deliverRows(QSqlDatabase& db);

// Writes the database the shop is delivered with: tables, views, indexes, the stations "01" to
// "54" all free and the built-in member type "00". Refuses to touch an existing file.
void createDeliveredDatabase(const QString& path);

} // namespace Schema
