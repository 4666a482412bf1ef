#pragma once

#include <QString>

class QSqlDatabase;

// The database engine behind a --database value and behind an open connection.
enum class Engine { SQLite, PostgreSQL };

// A libpq URI (postgresql://, postgres://) or key=value text (any '=' in it, e.g. "service=shop")
// names a PostgreSQL database; anything else is the path of a SQLite file.
Engine EngineOf(const QString& databaseName);
// The engine of a QtSql connection, by its driver; a server connection that broke is still the
// server's.
Engine EngineOf(const QSqlDatabase& db);
