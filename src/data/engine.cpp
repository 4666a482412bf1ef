/*
 * Tells which engine a database name, or the open connection, uses.
 */
#include "data/engine.h"

#include "data/database.h"

Engine EngineOf(const QString& databaseName)
{
    // Postgres URLs and key=value connection strings mean PostgreSQL; anything else is a SQLite
    // file path.
    if (databaseName.startsWith(QLatin1String("postgresql://")) ||
        databaseName.startsWith(QLatin1String("postgres://")) || databaseName.contains(QLatin1Char('=')))
        return Engine::PostgreSQL;
    return Engine::SQLite;
}

Engine CurrentEngine()
{
    if (!IsDatabaseOpen())
        return Engine::SQLite;
    return SharedConnection().driverName() == QLatin1String("QPSQL") ? Engine::PostgreSQL : Engine::SQLite;
}
