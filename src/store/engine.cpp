/*
 * Picks the engine from the form of a database name, or from the Qt driver name of an open
 * connection.
 */
#include "store/engine.h"

#include <QSqlDatabase>

Engine EngineOf(const QString& databaseName)
{
    if (databaseName.startsWith(QLatin1String("postgresql://")) ||
        databaseName.startsWith(QLatin1String("postgres://")) || databaseName.contains(QLatin1Char('=')))
        return Engine::PostgreSQL;
    return Engine::SQLite;
}

Engine EngineOf(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Engine::PostgreSQL : Engine::SQLite;
}
