#include "store/engine.h"

#include "store/database.h"

Engine EngineOf(const QString& databaseName)
{
    if (databaseName.startsWith(QLatin1String("postgresql://")) ||
        databaseName.startsWith(QLatin1String("postgres://")) || databaseName.contains(QLatin1Char('=')))
        return Engine::PostgreSQL;
    return Engine::SQLite;
}

Engine CurrentEngine()
{
    // A server connection that broke is still the server's: its statements keep their dialect.
    if (!QSqlDatabase::contains(SharedConnectionName))
        return Engine::SQLite;
    return QSqlDatabase::database(SharedConnectionName, false).driverName() == QLatin1String("QPSQL")
               ? Engine::PostgreSQL
               : Engine::SQLite;
}
