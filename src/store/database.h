#pragma once

#include "store/databaseerror.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <functional>

class Connection;

// The one shared connection and the statements that go through it. Every value reaches SQL as a
// bound parameter; every failure raises DatabaseError with the operator's message for its kind of
// fault (a damaged page also stops every later write). A null QString is bound as an empty text;
// bind QVariant() for NULL.

// Registers the ODBC data source, then opens the shared connection on an existing file. Sets WAL
// and synchronous FULL and brings an older schema up to date. A missing file is not created; a
// refused file is left as it was, with no -wal or -shm beside it.
// An empty data source name registers nothing (tests).
// A PostgreSQL address (EngineOf) opens the database on the server instead, as libpq reads the
// address, with no data source; it must be at this program's version. An address that carries a
// password is refused: libpq's password file, service file and environment supply it.
void OpenDatabase(const QString& databasePath, const QString& dataSourceName);
// Writes the shop's schema and delivered rows onto the empty database at a PostgreSQL address
// (the program's --create-database); refuses a database that already holds tables.
void CreateServerDatabase(const QString& address);
// A connection of its own, beside the shared one, for a command that works on two databases at
// once: on the file (which must exist and be at this program's version; for reading only when
// `readOnly`) or on the server database `databaseName` names. Remove it with
// QSqlDatabase::removeDatabase(connectionName) once closed.
QSqlDatabase OpenSideConnection(const QString& databaseName, const QString& connectionName, bool readOnly);

// A connection of its own on the server database at `address`, whatever it holds (a database to
// be filled); the operator's message when the server can't be reached or refuses.
QSqlDatabase ConnectServer(const QString& address, const QString& connectionName);

// The name under which QtSql knows the shared connection.
inline const QString SharedConnectionName = QStringLiteral("brimvale");

// Closes the shared connection (tests, and the end of the program).
void CloseDatabase();
bool IsDatabaseOpen();
QSqlDatabase SharedConnection();
// The absolute path of the open shared database, or the server address without its password
// (empty when none is open).
QString DatabasePath();

// The shared connection to a server, for the link that watches it (serverlink.h): whether it
// broke, closing what is left of it, the options it connects with, and opening it again (the
// notifications listened to are the caller's to renew). Nothing of this touches a file.
bool SharedServerConnectionBroken();
void CloseSharedServerConnection();
QString SharedServerConnectOptions();
bool ReopenSharedServerConnection();

// From now on every statement that would write, and every transaction, raises `reason` instead
// (a damaged file must not take more writes). Reading goes on. Opening a file again lifts it.
void StopWriting(const DatabaseError& reason);
bool WritingStopped();

// Runs a statement that returns rows; the query stands before its first row.
QSqlQuery OpenRecordset(const QString& sql, const QVariantList& values = {});
// Runs a statement that returns no rows; gives the number of rows it changed.
int ExecuteSql(const QString& sql, const QVariantList& values = {});
// The first column of the first row, or a null value when there is no row.
QVariant SelectValue(const QString& sql, const QVariantList& values = {});
// The columns of the first row, or an empty list when there is no row.
QVariantList SelectRow(const QString& sql, const QVariantList& values = {});

// On a server, has `channel` (a name of the program's own) notified when the open transaction
// commits, in the COMMIT's round trip; at once outside a transaction. Nothing on a file.
void NotifyAtCommit(const QString& channel);

// Lifts the per-statement time limit on the server while it lives, for the commands that work through
// the whole of the books at once (the full reset): on years of data their statements may rightly
// outlast the limit that turns a silent link into an outage. Nothing on a file.
class UnboundedStatements
{
public:
    UnboundedStatements();
    explicit UnboundedStatements(Connection& connection);
    ~UnboundedStatements();
    UnboundedStatements(const UnboundedStatements&) = delete;
    UnboundedStatements& operator=(const UnboundedStatements&) = delete;

private:
    Connection& m_connection;
    std::chrono::milliseconds m_limit;
};

// A write transaction on a connection (the shared one by default), one writer at a time
// (Dialect::beginWrite), rolled back on destruction unless committed. Commands that write more than
// one row run inside one.
class Transaction
{
public:
    Transaction();
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    // The same, for a command that can tell afterwards whether it took effect. When the link to the
    // server breaks during COMMIT, the outcome is unknown: `committed` is asked once connected again
    // (at once when the server answers; otherwise when the link is back, see ServerLink), and only
    // a command that did not take effect is refused as not written. Only the counter's connection
    // has that link; on any other the outcome is reported unknown at once.
    void commit(const std::function<bool()>& committed);

private:
    void rollBack();

    Connection& m_connection;
    bool m_open = true;
};
