#include "store/connection.h"

#include "store/database.h"

// Stand-in while the statements' state still lives with the shared connection: every call goes to it.

Connection::Connection(const QString& connectionName) : m_name(connectionName) {}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

Engine Connection::engine() const
{
    return CurrentEngine();
}

QSqlQuery Connection::openRecordset(const QString& sql, const QVariantList& values)
{
    return OpenRecordset(sql, values);
}

int Connection::execute(const QString& sql, const QVariantList& values)
{
    return ExecuteSql(sql, values);
}

QVariant Connection::selectValue(const QString& sql, const QVariantList& values)
{
    return SelectValue(sql, values);
}

QVariantList Connection::selectRow(const QString& sql, const QVariantList& values)
{
    return SelectRow(sql, values);
}

void Connection::notifyAtCommit(const QString& channel)
{
    NotifyAtCommit(channel);
}

int Connection::otherConnections()
{
    if (engine() != Engine::PostgreSQL)
        return 0;
    return selectValue(
               QStringLiteral("Select count(*) From pg_stat_activity Where datname = current_database()"
                              " And pid <> pg_backend_pid() And backend_type = 'client backend'"))
        .toInt();
}

Connection& CounterConnection()
{
    static Connection connection(SharedConnectionName);
    return connection;
}
