#pragma once

#include <QString>

// The database engine behind a --database value and behind the open shared connection.
enum class Engine { SQLite, PostgreSQL };

// A libpq URI (postgresql://, postgres://) or key=value text (any '=' in it, e.g. "service=shop")
// names a PostgreSQL database; anything else is the path of a SQLite file.
Engine EngineOf(const QString& databaseName);
// The engine of the open shared connection; SQLite when none is open.
Engine CurrentEngine();
