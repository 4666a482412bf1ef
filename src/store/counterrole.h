#pragma once

#include <QByteArray>
#include <QString>

class QSqlDatabase;

// The login role a server shop's counters work under: it reads and writes the working tables and
// adds rows to the record (AuditLog), but may not change, delete or empty the record, switch off,
// drop or replace its triggers and functions, or reset its row counter, and it owns nothing. Only
// the role that owns the books (made them with --create-database) can make one. Every failure
// raises DatabaseError with the owner's message in Thai.
namespace CounterRole {

// A name the command accepts: a lower-case letter or "_" first, then lower-case letters, digits
// and "_", at most 63 characters, not one of the server's own ("pg_…") nor a name SQL reserves.
bool isGoodName(const QString& name);
// A password the command accepts: 8 to 128 printable ASCII characters, which the server's login
// compares exactly as typed.
bool isGoodPassword(const QString& password);

// The SCRAM-SHA-256 verifier the server keeps for `password` with `salt` (4096 rounds), as
// PostgreSQL writes it: the password itself never reaches the server or its logs.
QString scramVerifier(const QString& password, const QByteArray& salt);

// Whether the session's role has the rights of the role that owns the books' tables.
bool ownsBooks(QSqlDatabase& db);
// The first of the shop's tables the session's role may not read or add to (SchemaVersion only
// read), or an empty text when it may use them all.
QString firstTableOutOfReach(QSqlDatabase& db);

// Makes the login role `name` with `password` on the server database `db` is open on, and its
// rights there, in one transaction. Refuses a bad name or password, a role that exists already,
// and a session whose role does not own the books.
void add(QSqlDatabase& db, const QString& name, const QString& password);

} // namespace CounterRole
