#pragma once

#include "store/dialect.h"
#include "store/engine.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// One connection to the shop's database, used only in the thread that opened it, with what it keeps:
// the statements prepared on it, its open transaction and the notifications its commit sends. Every
// rule of the shop takes the connection it works on, so two threads or a program without windows
// run the same rules on connections of their own; the counter keeps one (CounterConnection()).
// Every value reaches SQL as a bound parameter; every failure raises DatabaseError with the
// operator's message for its kind of fault. A null QString is bound as an empty text; bind
// QVariant() for NULL.
class Connection
{
public:
    // The QtSql connection opened under `connectionName`.
    explicit Connection(const QString& connectionName);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& name() const { return m_name; }
    QSqlDatabase database() const;
    Engine engine() const;
    Dialect dialect() const { return Dialect(engine()); }

    // Runs a statement that returns rows; the query stands before its first row.
    QSqlQuery openRecordset(const QString& sql, const QVariantList& values = {});
    // Runs a statement that returns no rows; gives the number of rows it changed.
    int execute(const QString& sql, const QVariantList& values = {});
    // The first column of the first row, or a null value when there is no row.
    QVariant selectValue(const QString& sql, const QVariantList& values = {});
    // The first row, or an empty list when there is none.
    QVariantList selectRow(const QString& sql, const QVariantList& values = {});
    // Wakes every program listening on `channel` when the open transaction commits (at once outside
    // one). Nothing on a file, where one program works.
    void notifyAtCommit(const QString& channel);
    // How many other programs are connected to the same database right now: on a server, every
    // other client session of it; on a file none (one program per file, held by the instance lock).
    int otherConnections();

private:
    QString m_name;
};

// The counter's one connection, open between OpenDatabase and CloseDatabase.
Connection& CounterConnection();
