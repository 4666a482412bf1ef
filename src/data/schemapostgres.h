#pragma once

class QSqlDatabase;

// The shop's database on a PostgreSQL server, at the current version.
namespace SchemaPostgres {

// On an open connection to an empty database: every table, view, index and trigger at
// Schema::CurrentVersion and the delivered rows, in one transaction. Throws DatabaseError (the
// operator's message) when the database already holds tables.
void create(QSqlDatabase& db);
// The version in SchemaVersion.
int version(QSqlDatabase& db);

} // namespace SchemaPostgres
