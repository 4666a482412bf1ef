#include "store/database.h"

#include "store/connection.h"
#include "store/connectionstate.h"
#include "store/counterrole.h"
#include "store/datamessages.h"
#include "store/datasource.h"
#include "store/dialect.h"
#include "store/engine.h"
#include "store/schema.h"
#include "store/schemapostgres.h"
#include "store/serveraddress.h"
#include "store/serverlink.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <sqlite3.h>

namespace {

const QString& ConnectionName = SharedConnectionName;

// Opening steps that fail with SQLite's text only are given their kind from the connection's
// last result code.
DatabaseError classifiedOpening(const DatabaseError& error, int code, const QString& path)
{
    if (error.fault() != DatabaseFault::Other)
        return error;
    const DatabaseFault fault = DataMessages::classify(code, error.message(), path);
    return DataMessages::error(fault, path, error.message(), DataMessages::missingTable(error.message()));
}

void checkTables(QSqlDatabase& db, const QString& path)
{
    for (const QString& table :
         {QStringLiteral("CafeSetup"), QStringLiteral("Computer"), QStringLiteral("MemberType"),
          QStringLiteral("Member"), QStringLiteral("Statement"), QStringLiteral("StatementDelete")}) {
        QSqlQuery query(db);
        query.prepare(Dialect(EngineOf(db)).tableCountStatement());
        query.addBindValue(table);
        if (!query.exec() || !query.next())
            throw DatabaseError(query.lastError().databaseText());
        if (query.value(0).toInt() == 0)
            throw DataMessages::error(DatabaseFault::TableMissing, path, QString(), table);
    }
}

// What opening a refused file added beside it: an empty write-ahead log and its index.
void removeLeftovers(const QString& path, bool hadWal, bool hadShm)
{
    const QString wal = path + QStringLiteral("-wal");
    if (!hadWal && QFileInfo::exists(wal) && QFileInfo(wal).size() == 0)
        QFile::remove(wal);
    if (!hadShm && !QFileInfo::exists(wal))
        QFile::remove(path + QStringLiteral("-shm"));
}

// Refuses a database at another version than this program's. `kept` names where the version is
// kept, for the detail of the message.
void checkVersion(int version, const QString& shown, const QString& kept)
{
    if (version > Schema::CurrentVersion)
        throw DataMessages::error(DatabaseFault::NewerVersion, shown, QString(), QString::number(version));
    if (version < Schema::CurrentVersion)
        throw DataMessages::error(DatabaseFault::NotADatabase, shown,
                                  kept + QStringLiteral(" %1").arg(version));
}

// The version the server database was made at; a database without the table is not ours.
void checkServerVersion(QSqlDatabase& db, const QString& shown)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("Select to_regclass('SchemaVersion') Is Not Null")) || !query.next())
        throw DataMessages::error(DatabaseFault::Other, shown, query.lastError().databaseText());
    if (!query.value(0).toBool())
        throw DataMessages::error(DatabaseFault::NotADatabase, shown);
    if (!query.exec(QStringLiteral("Select Max(Version) From SchemaVersion")) || !query.next())
        throw DataMessages::error(DatabaseFault::Other, shown, query.lastError().databaseText());
    // Databases on a server start at the current version; there is nothing older to bring up.
    checkVersion(query.value(0).toInt(), shown, QStringLiteral("SchemaVersion"));
}

// Opens the connection `name` on the server at `address` (shown as `shown`), or raises the
// operator's message for why it cannot; the connection is left added either way.
QSqlDatabase connectServer(const QString& name, const QString& address, const QString& shown,
                           bool boundedLink = false)
{
    if (ServerAddress::hasPassword(address))
        throw DatabaseError(DataMessages::passwordInAddress(shown));
    QString problem;
    const std::optional<QString> options = ServerAddress::connectOptions(address, &problem);
    if (!options)
        throw DataMessages::error(DatabaseFault::Other, shown, problem);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setConnectOptions(boundedLink ? ServerAddress::withLinkTimeouts(*options) : *options);
    // Amounts come back as their exact decimal text, never as a double.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open()) {
        const QString detail =
            db.lastError().databaseText().isEmpty() ? db.lastError().text() : db.lastError().databaseText();
        throw DataMessages::error(DataMessages::classifyConnection(ServerAddress::answers(address), detail),
                                  shown, detail.trimmed());
    }
    return db;
}

// Adds the connection `name` on the existing file at `path` and opens it (`mode` as SQLite's URI
// takes it), or raises the operator's message for why it cannot.
QSqlDatabase addFile(const QString& name, const QString& path, const QString& mode)
{
    if (!QFileInfo(path).isFile())
        throw DataMessages::error(DatabaseFault::Missing, path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // An existing file only: a mistyped path must not leave an empty database behind.
    db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=") +
                       mode);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open()) {
        const int code = db.lastError().nativeErrorCode().toInt();
        throw DataMessages::error(DataMessages::classify(code, db.lastError().databaseText(), path), path,
                                  QString::fromUtf8(sqlite3_errstr(code)));
    }
    return db;
}

// Refuses a file at another version than this program's (one it can't bring up itself).
void checkFileVersion(QSqlDatabase& db, const QString& path)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        throw DatabaseError(query.lastError().databaseText());
    checkVersion(query.value(0).toInt(), path, QStringLiteral("user_version"));
}

// Opens the connection `name` on the file at `path` as the counter works on it: write-ahead log,
// synchronous FULL, the busy timeout; an older file is brought up to date when `migrate`, else
// refused. A refused file is left as it was, with no -wal or -shm beside it, and the connection
// removed.
void openFile(const QString& name, const QString& path, bool migrate)
{
    const bool hadWal = QFileInfo::exists(path + QStringLiteral("-wal"));
    const bool hadShm = QFileInfo::exists(path + QStringLiteral("-shm"));
    try {
        QSqlDatabase db = addFile(name, path, QStringLiteral("rw"));
        sqlite3* handle = SqliteHandleOf(db);
        try {
            // Reading the header first: a file that is not a database fails here, before anything is written.
            if (migrate)
                Schema::migrate(db, path);
            else
                checkFileVersion(db, path);
            checkTables(db, path);
            // SQLite quietly opens a write-protected file for reading only; the first payment would fail.
            if (handle && sqlite3_db_readonly(handle, "main") == 1)
                throw DataMessages::error(DatabaseFault::ReadOnly, path);
            QSqlQuery pragma(db);
            if (!pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !pragma.next() ||
                pragma.value(0).toString() != QLatin1String("wal"))
                throw DatabaseError(pragma.lastError().databaseText());
            if (!pragma.exec(QStringLiteral("PRAGMA synchronous = FULL")))
                throw DatabaseError(pragma.lastError().databaseText());
        } catch (const DatabaseError& error) {
            throw classifiedOpening(error, handle ? sqlite3_extended_errcode(handle) : SQLITE_ERROR, path);
        }
    } catch (const DatabaseError&) {
        if (QSqlDatabase::contains(name)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        removeLeftovers(path, hadWal, hadShm);
        throw;
    }
}

// Opens the connection `name` on the server database at `address` (shown as `shown`) as the
// counter works on it: at this program's version, with the bounds on a silent link, whose
// statement limit and session go to `state`. The connection is left added on failure.
void openServer(const QString& name, const QString& address, const QString& shown, Connection::State& state,
                bool migrate)
{
    QSqlDatabase db = connectServer(name, address, shown, true);
    if (migrate)
        SchemaPostgres::migrate(db);
    checkServerVersion(db, shown);
    checkTables(db, shown);
    // A role without the rights a counter needs is told which, at start rather than at the first
    // payment.
    const QString outOfReach = CounterRole::firstTableOutOfReach(db);
    if (!outOfReach.isEmpty()) {
        QSqlQuery user(db);
        user.exec(QStringLiteral("Select current_user"));
        throw DatabaseError(
            DataMessages::tableOutOfReach(user.next() ? user.value(0).toString() : QString(), outOfReach));
    }
    state.statementLimit = std::chrono::milliseconds(ServerAddress::statementTimeoutMs(db.connectOptions()));
    state.noteSession(db);
}

} // namespace

void OpenDatabase(const QString& databasePath, const QString& dataSourceName)
{
    Connection::State& state = CounterConnection().state();
    // On a server the data source names the server through PostgreSQL's own ODBC driver.
    if (EngineOf(databasePath) == Engine::PostgreSQL) {
        const QString shown = ServerAddress::display(databasePath);
        CloseDatabase();
        try {
            openServer(ConnectionName, databasePath, shown, state, true);
        } catch (const DatabaseError&) {
            CloseDatabase();
            throw;
        }
        state.shown = shown;
        state.stopped.reset();
        ServerLink::instance()->attach(true);
        if (!dataSourceName.isEmpty())
            RegisterServerDataSource(databasePath, dataSourceName);
        return;
    }
    if (!dataSourceName.isEmpty())
        RegisterDataSource(databasePath, dataSourceName);

    const QString path = QFileInfo(databasePath).absoluteFilePath();
    if (!QFileInfo(path).isFile())
        throw DataMessages::error(DatabaseFault::Missing, path);
    CloseDatabase();
    openFile(ConnectionName, path, true);
    state.shown = path;
    state.stopped.reset();
    ServerLink::instance()->attach(false);
}

std::unique_ptr<Connection> OpenConnection(const QString& databaseName, const QString& connectionName)
{
    auto connection = std::make_unique<Connection>(connectionName);
    Connection::State& state = connection->state();
    if (EngineOf(databaseName) == Engine::PostgreSQL) {
        state.owned = true;
        state.shown = ServerAddress::display(databaseName);
        openServer(connectionName, databaseName, state.shown, state, false);
        return connection;
    }
    state.shown = QFileInfo(databaseName).absoluteFilePath();
    openFile(connectionName, state.shown, false);
    state.owned = true;
    return connection;
}

void CreateServerDatabase(const QString& address)
{
    const QString shown = ServerAddress::display(address);
    const QString name =
        QStringLiteral("brimvale-create-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        QSqlDatabase db = connectServer(name, address, shown);
        QSqlQuery tables(db);
        if (!tables.exec(QStringLiteral(
                "Select count(*) From pg_catalog.pg_tables Where schemaname = current_schema()")) ||
            !tables.next())
            throw DataMessages::error(DatabaseFault::Other, shown, tables.lastError().databaseText());
        if (tables.value(0).toInt() > 0)
            throw DatabaseError(DataMessages::serverDatabaseNotEmpty(shown));
        try {
            SchemaPostgres::create(db);
        } catch (const DatabaseError& error) {
            throw DatabaseError(DataMessages::cannotCreate(shown, error.message()));
        }
        db.close();
    } catch (const DatabaseError&) {
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    QSqlDatabase::removeDatabase(name);
}

QSqlDatabase ConnectServer(const QString& address, const QString& connectionName)
{
    return connectServer(connectionName, address, ServerAddress::display(address));
}

QSqlDatabase OpenSideConnection(const QString& databaseName, const QString& connectionName, bool readOnly)
{
    if (EngineOf(databaseName) == Engine::PostgreSQL) {
        const QString shown = ServerAddress::display(databaseName);
        QSqlDatabase db = connectServer(connectionName, databaseName, shown);
        // The version says it all here: the dialect speaks for the shared connection, not this one.
        checkServerVersion(db, shown);
        return db;
    }
    const QString path = QFileInfo(databaseName).absoluteFilePath();
    QSqlDatabase db = addFile(connectionName, path, readOnly ? QStringLiteral("ro") : QStringLiteral("rw"));
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
        throw DataMessages::error(DatabaseFault::NotADatabase, path, version.lastError().databaseText());
    if (version.value(0).toInt() > Schema::CurrentVersion)
        throw DataMessages::error(DatabaseFault::NewerVersion, path, QString(), version.value(0).toString());
    if (version.value(0).toInt() < 1)
        throw DataMessages::error(DatabaseFault::NotADatabase, path);
    checkTables(db, path);
    return db;
}

void CloseDatabase()
{
    Connection::State& state = CounterConnection().state();
    state.kept.clear();
    if (!QSqlDatabase::contains(ConnectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(ConnectionName);
    state.shown.clear();
    state.stopped.reset();
    state.statementLimit = std::chrono::milliseconds(0);
    ServerLink::instance()->attach(false);
}

bool IsDatabaseOpen()
{
    return QSqlDatabase::contains(ConnectionName) && QSqlDatabase::database(ConnectionName, false).isOpen();
}

QSqlDatabase SharedConnection()
{
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    if (!db.isOpen()) {
        if (EngineOf(db) == Engine::PostgreSQL) {
            ServerLink::instance()->markLost();
            throw DatabaseError(DataMessages::linkDown(), DatabaseFault::Unreachable);
        }
        throw DatabaseError(QStringLiteral("ยังไม่ได้เปิดฐานข้อมูล"));
    }
    return db;
}

bool SharedServerConnectionBroken()
{
    if (!QSqlDatabase::contains(ConnectionName))
        return false;
    const QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    return EngineOf(db) == Engine::PostgreSQL && !db.isOpen();
}

void CloseSharedServerConnection()
{
    if (!QSqlDatabase::contains(ConnectionName))
        return;
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    // Closing also drops the driver's watch on the dead socket; a new session holds none of the
    // statements kept for the old one.
    if (EngineOf(db) == Engine::PostgreSQL) {
        CounterConnection().state().kept.clear();
        db.close();
    }
}

QString SharedServerConnectOptions()
{
    if (!QSqlDatabase::contains(ConnectionName))
        return QString();
    return QSqlDatabase::database(ConnectionName, false).connectOptions();
}

bool ReopenSharedServerConnection()
{
    if (!QSqlDatabase::contains(ConnectionName))
        return false;
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    if (EngineOf(db) != Engine::PostgreSQL)
        return false;
    Connection::State& state = CounterConnection().state();
    state.kept.clear();
    db.close();
    if (!db.open())
        return false;
    state.noteSession(db);
    if (state.stopped) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    }
    return true;
}

QString DatabasePath()
{
    return CounterConnection().state().shown;
}

void StopWriting(const DatabaseError& reason)
{
    CounterConnection().stopWriting(reason);
}

bool WritingStopped()
{
    return CounterConnection().writingStopped();
}

QSqlQuery OpenRecordset(const QString& sql, const QVariantList& values)
{
    return CounterConnection().openRecordset(sql, values);
}

int ExecuteSql(const QString& sql, const QVariantList& values)
{
    return CounterConnection().execute(sql, values);
}

QVariant SelectValue(const QString& sql, const QVariantList& values)
{
    return CounterConnection().selectValue(sql, values);
}

QVariantList SelectRow(const QString& sql, const QVariantList& values)
{
    return CounterConnection().selectRow(sql, values);
}

void NotifyAtCommit(const QString& channel)
{
    CounterConnection().notifyAtCommit(channel);
}
