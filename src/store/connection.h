#pragma once

#include "store/dialect.h"
#include "store/engine.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class DatabaseError;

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
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& name() const { return m_name; }
    // The file's absolute path, or the server address without its password.
    QString path() const;
    QSqlDatabase database() const;
    Engine engine() const;
    Dialect dialect() const { return Dialect(engine()); }

    // Runs a statement that returns rows; the query stands before its first row.
    QSqlQuery openRecordset(const QString& sql, const QVariantList& values = {});
    // Runs a statement that returns no rows; gives the number of rows it changed.
    int execute(const QString& sql, const QVariantList& values = {});
    // Runs statements that write as the dialect sends them together (Dialect::together); gives the
    // number of rows the last one changed.
    int executeTogether(const QList<Dialect::Statement>& writes);
    // The first column of the first row, or a null value when there is no row.
    QVariant selectValue(const QString& sql, const QVariantList& values = {});
    // The first row, or an empty list when there is none.
    QVariantList selectRow(const QString& sql, const QVariantList& values = {});
    // Wakes every program listening on `channel` when the open transaction commits (at once outside
    // one). Nothing on a file, where one program works.
    void notifyAtCommit(const QString& channel);
    // Called on this connection's thread after every commit that announced a change (at once for
    // one announced outside a transaction), on either engine: how a program hears its own changes,
    // which the server does not send back to it.
    void setOnChangeCommitted(std::function<void()> callback);
    // How many other programs are connected to the same database right now: on a server, every
    // other client session of it; on a file none (one program per file, held by the instance lock).
    int otherConnections();

    // From now on every statement that would write, and every transaction, raises `reason` instead
    // (a damaged file must not take more writes). Reading goes on.
    void stopWriting(const DatabaseError& reason);
    bool writingStopped() const;

    // Who works on this connection: the record of what is done names them. Empty while the shop
    // keeps no accounts or nobody has logged in.
    void setOperatorName(const QString& name);
    QString operatorName() const;

    // What the store keeps for the connection (store/connectionstate.h).
    struct State;
    State& state() { return *m_state; }

private:
    QString m_name;
    std::unique_ptr<State> m_state;
};

// The counter's one connection, open between OpenDatabase and CloseDatabase.
Connection& CounterConnection();

// A connection of its own for the calling thread, on an existing file at this program's version
// (set as the counter's: write-ahead log, synchronous FULL, the same busy timeout) or on the server
// database at a PostgreSQL address (with the counter's bounds on a silent or broken link; an
// address that carries a password is refused). Registers no data source and changes nothing in
// the database. Raises DatabaseError with the operator's message when it can't be opened. The
// QtSql connection `connectionName` is closed and removed with it.
std::unique_ptr<Connection> OpenConnection(const QString& databaseName, const QString& connectionName);
