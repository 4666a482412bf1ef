#pragma once

#include "store/connection.h"
#include "store/databaseerror.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <unordered_map>

class QSqlDatabase;
struct sqlite3;

// Statements that return no rows, or one row, prepared once for the connection and run again:
// preparing costs more than running them (a payment's statements spent 60% of their instructions
// being prepared, an insert into Statement compiling its triggers each time), and on a server each
// preparing is a round trip of its own, and so is letting go of it. Statements whose rows a caller
// reads are prepared each time, since the caller may still be reading them.
struct KeptStatement {
    QSqlQuery query;
    // The values it takes (the server's driver does not say how many places a statement has).
    qsizetype values = 0;
};

struct Connection::State {
    // The counter's connection: the server link watches it, rides out its outages and settles a
    // COMMIT that broke off. Any other connection just reports the outage.
    bool counter = false;
    // Opened by OpenConnection: closed and removed with the Connection.
    bool owned = false;
    // The file's absolute path, or the server address without its password, as messages show it.
    QString shown;
    std::optional<DatabaseError> stopped;
    // How long a statement on the server may go unanswered before its link counts as broken.
    std::chrono::milliseconds statementLimit{0};
    // The server's process of the connection: its session must have ended before the outcome of a
    // COMMIT that broke off can be read from another one.
    int sessionPid = 0;
    std::unordered_map<QString, KeptStatement> kept;
    // Notifications to send on the server with the COMMIT of the open transaction.
    QStringList notifyAtCommit;
    // A change was announced in the open transaction; told to onChangeCommitted once it commits.
    bool changeAnnounced = false;
    std::function<void()> onChangeCommitted;
    bool inTransaction = false;
    QString operatorName;

    // Notes the server's process of the session `db` has just opened.
    void noteSession(const QSqlDatabase& db);
};

// SQLite's handle of a file connection; null for any other.
sqlite3* SqliteHandleOf(const QSqlDatabase& db);
