#include "store/database.h"

#include "store/datamessages.h"
#include "store/datasource.h"
#include "store/dialect.h"
#include "store/engine.h"
#include "store/linkwatchdog.h"
#include "store/schema.h"
#include "store/schemapostgres.h"
#include "store/serveraddress.h"
#include "store/serverlink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <libpq-fe.h>
#include <optional>
#include <sqlite3.h>
#include <unordered_map>

namespace {

const QString& ConnectionName = SharedConnectionName;

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx"))) void zeroUpperVectorHalves()
{
    __builtin_ia32_vzeroupper();
}
#endif

// Something a GUI process loads leaves the upper halves of the AVX registers in use, and Qt's
// prepare-and-bind code can do so again; SQLite's SSE arithmetic then pays a transition penalty
// on every instruction (the sums of a year of statements ran 1.7 times slower than in a console
// process). Clearing them just before SQLite runs a statement costs one instruction.
void clearVectorState()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        zeroUpperVectorHalves();
#endif
}

std::optional<DatabaseError> s_stopped;
QString s_path;
// How long a statement on the server may go unanswered before its link counts as broken.
std::chrono::milliseconds s_statementLimit{0};
// The server's process of the shared connection: its session must have ended before the outcome
// of a COMMIT that broke off can be read from another one.
int s_sessionPid = 0;

// Statements that return no rows, or one row, prepared once for the connection and run again:
// preparing costs more than running them (a payment's statements spent 60% of their instructions
// being prepared, an insert into Statement compiling its triggers each time), and on a server each
// preparing is a round trip of its own, and so is letting go of it. Statements whose rows a caller
// reads are prepared each time, since the caller may still be reading them.
// Never destroyed: at exit Qt's connections may be gone before a kept query would be.
struct KeptStatement {
    QSqlQuery query;
    // The values it takes (the server's driver does not say how many places a statement has).
    qsizetype values = 0;
};
std::unordered_map<QString, KeptStatement>& kept()
{
    static auto* const statements = new std::unordered_map<QString, KeptStatement>;
    return *statements;
}
constexpr int MostKept = 256;

// Notifications to send on the server with the COMMIT of the open transaction.
QStringList s_notifyAtCommit;
bool s_inTransaction = false;

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

bool writesNothing(const QSqlQuery& query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return false;
    sqlite3_stmt* statement = *static_cast<sqlite3_stmt* const*>(handle.constData());
    return statement && sqlite3_stmt_readonly(statement);
}

bool onServer(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

// The server refuses writes once writing has stopped (a read-only session): the refusal is the
// reason writing stopped.
DatabaseError serverFailure(const QSqlDatabase& db, const QSqlError& error)
{
    const QString state = error.nativeErrorCode();
    if (s_stopped && state == QLatin1String("25006"))
        return *s_stopped;
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const DatabaseFault fault = DataMessages::classifyServer(state, detail);
    // A broken connection is an outage to ride out, whatever the driver made of it.
    if (fault == DatabaseFault::Unreachable || !db.isOpen()) {
        ServerLink::instance()->markLost();
        return DatabaseError(DataMessages::linkDown(), DatabaseFault::Unreachable);
    }
    return DataMessages::error(fault, s_path, detail, DataMessages::missingRelation(detail));
}

PGconn* serverHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver names the type by libpq's struct.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

void noteSession(const QSqlDatabase& db)
{
    PGconn* connection = serverHandle(db);
    s_sessionPid = connection ? PQbackendPID(connection) : 0;
}

// Waits (within the statement timeout) until the server has ended the session `pid`: until then a
// COMMIT it received may still be under way and another session would not see it yet.
void awaitSessionEnd(int pid)
{
    if (pid == 0)
        return;
    QElapsedTimer waited;
    waited.start();
    const qint64 limit = qMax<qint64>(s_statementLimit.count(), 1000);
    while (SelectValue(QStringLiteral("Select Count(*) From pg_stat_activity Where pid = ?"), {pid}).toInt() >
               0 &&
           waited.elapsed() < limit)
        QThread::msleep(20);
}

// Bounds one statement on the server; nothing on a file.
WatchedStatement watched(const QSqlDatabase& db)
{
    PGconn* connection = onServer(db) ? serverHandle(db) : nullptr;
    return WatchedStatement(connection ? PQsocket(connection) : -1, s_statementLimit);
}

int parameterCount(const QSqlQuery& query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return -1;
    sqlite3_stmt* statement = *static_cast<sqlite3_stmt* const*>(handle.constData());
    return statement ? sqlite3_bind_parameter_count(statement) : -1;
}

// The operator's message for the failure SQLite just reported on the shared connection; a damaged
// page also stops every later write.
DatabaseError failure(const QSqlDatabase& db, const QSqlError& error)
{
    if (onServer(db))
        return serverFailure(db, error);
    bool known = false;
    int code = error.nativeErrorCode().toInt(&known);
    if (!known || code == 0) {
        sqlite3* handle = handleOf(db);
        code = handle ? sqlite3_extended_errcode(handle) : SQLITE_ERROR;
    }
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const DatabaseFault fault = DataMessages::classify(code, detail, s_path);
    DatabaseError raised = DataMessages::error(fault, s_path, detail, DataMessages::missingTable(detail));
    if (fault == DatabaseFault::Damaged)
        StopWriting(raised);
    return raised;
}

void bindAndRun(const QSqlDatabase& db, QSqlQuery& query, const QVariantList& values)
{
    // The server refuses the writes of a stopped connection itself.
    if (s_stopped && !onServer(db) && !writesNothing(query))
        throw *s_stopped;
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values.at(i);
        // An empty text from a field is often a null QString, which the driver would bind as NULL;
        // texts are stored as texts. A NULL is bound only from an empty QVariant.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.bindValue(i, QString::fromLatin1(""));
        else
            query.bindValue(i, value);
    }
    clearVectorState();
    if (!query.exec())
        throw failure(db, query.lastError());
}

QSqlQuery prepared(const QString& sql, const QVariantList& values)
{
    QSqlDatabase db = SharedConnection();
    const WatchedStatement watch = watched(db);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The server prepares only statements that read or change rows, and a statement without
    // values gains nothing from it; the server also refuses the writes of a stopped connection.
    if (values.isEmpty() && onServer(db)) {
        if (!query.exec(sql))
            throw failure(db, query.lastError());
        return query;
    }
    if (!query.prepare(sql))
        throw failure(db, query.lastError());
    bindAndRun(db, query, values);
    return query;
}

// Whether the server can prepare the statement: it takes neither DDL nor transaction control, and
// one without values is sent as it stands, in one round trip already.
bool serverKeeps(const QString& sql, const QVariantList& values)
{
    if (values.isEmpty())
        return false;
    const QString verb = sql.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
    return verb == QLatin1String("select") || verb == QLatin1String("insert") ||
           verb == QLatin1String("update") || verb == QLatin1String("delete") ||
           verb == QLatin1String("with");
}

// Runs a kept statement; `read` takes what it needs before the statement is reset.
template <typename Read>
auto runKept(const QString& sql, const QVariantList& values, Read read)
{
    QSqlDatabase db = SharedConnection();
    const bool server = onServer(db);
    if (server && !serverKeeps(sql, values)) {
        QSqlQuery fresh = prepared(sql, values);
        return read(fresh);
    }
    auto found = kept().find(sql);
    if (found == kept().end()) {
        if (kept().size() >= MostKept)
            kept().clear();
        const WatchedStatement watch = watched(db);
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            throw failure(db, query.lastError());
        const qsizetype places = server ? values.size() : parameterCount(query);
        found = kept().emplace(sql, KeptStatement{std::move(query), places}).first;
    }
    // A kept statement would run with the values of its last run in the places not given; a fresh
    // one refuses the mismatch as before.
    if (found->second.values != values.size()) {
        QSqlQuery fresh = prepared(sql, values);
        return read(fresh);
    }
    QSqlQuery& query = found->second.query;
    const WatchedStatement watch = watched(db);
    try {
        bindAndRun(db, query, values);
    } catch (...) {
        query.finish();
        throw;
    }
    auto result = read(query);
    // Reset, so that it holds no read snapshot of the file meanwhile.
    query.finish();
    return result;
}

// Opening steps that fail with SQLite's text only are given their kind from the connection's
// last result code.
DatabaseError classifiedOpening(const DatabaseError& error, int code, const QString& path)
{
    if (error.fault() != DatabaseFault::Other)
        return error;
    const DatabaseFault fault = DataMessages::classify(code, error.message(), path);
    return DataMessages::error(fault, path, error.message(), DataMessages::missingTable(error.message()));
}

// A statement that cannot be prepared (transaction control on the server), run once. On the
// server `sql` may hold several statements, sent together in one round trip; the first that fails
// ends it.
void runPlain(const QString& sql)
{
    QSqlDatabase db = SharedConnection();
    const WatchedStatement watch = watched(db);
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw failure(db, query.lastError());
    while (query.nextResult()) {
    }
    if (query.lastError().isValid())
        throw failure(db, query.lastError());
}

// Lets go of the statements the server holds for the connection, before it closes: a new session
// holds none of them.
void forgetServerStatements()
{
    kept().clear();
}

void checkTables(QSqlDatabase& db, const QString& path)
{
    for (const QString& table : {QStringLiteral("CafeSetup"), QStringLiteral("Computer"), QStringLiteral("MemberType"),
                                 QStringLiteral("Member"), QStringLiteral("Statement"), QStringLiteral("StatementDelete")}) {
        QSqlQuery query(db);
        query.prepare(Dialect(CurrentEngine()).tableCountStatement());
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
    const int version = query.value(0).toInt();
    if (version > Schema::CurrentVersion)
        throw DataMessages::error(DatabaseFault::NewerVersion, shown, QString(), QString::number(version));
    // Databases on a server start at the current version; there is nothing older to bring up.
    if (version < Schema::CurrentVersion)
        throw DataMessages::error(DatabaseFault::NotADatabase, shown,
                                  QStringLiteral("SchemaVersion %1").arg(version));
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

void openServer(const QString& address)
{
    const QString shown = ServerAddress::display(address);
    CloseDatabase();
    try {
        QSqlDatabase db = connectServer(ConnectionName, address, shown, true);
        SchemaPostgres::migrate(db);
        checkServerVersion(db, shown);
        checkTables(db, shown);
        s_statementLimit = std::chrono::milliseconds(ServerAddress::statementTimeoutMs(db.connectOptions()));
        noteSession(db);
    } catch (const DatabaseError&) {
        CloseDatabase();
        throw;
    }
    s_path = shown;
    s_stopped.reset();
    ServerLink::instance()->attach(true);
}

} // namespace

void OpenDatabase(const QString& databasePath, const QString& dataSourceName)
{
    // On a server the data source names the server through PostgreSQL's own ODBC driver.
    if (EngineOf(databasePath) == Engine::PostgreSQL) {
        openServer(databasePath);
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
    const bool hadWal = QFileInfo::exists(path + QStringLiteral("-wal"));
    const bool hadShm = QFileInfo::exists(path + QStringLiteral("-shm"));
    try {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
        // mode=rw: an existing file only; a mistyped path must not leave an empty database behind.
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=2000"));
        if (!db.open()) {
            const int code = db.lastError().nativeErrorCode().toInt();
            throw DataMessages::error(DataMessages::classify(code, db.lastError().databaseText(), path), path,
                                      QString::fromUtf8(sqlite3_errstr(code)));
        }
        sqlite3* handle = handleOf(db);
        try {
            // Reading the header first: a file that is not a database fails here, before anything is written.
            Schema::migrate(db, path);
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
        CloseDatabase();
        removeLeftovers(path, hadWal, hadShm);
        throw;
    }
    s_path = path;
    s_stopped.reset();
    ServerLink::instance()->attach(false);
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
    if (!QFileInfo(path).isFile())
        throw DataMessages::error(DatabaseFault::Missing, path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                       (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open()) {
        const int code = db.lastError().nativeErrorCode().toInt();
        throw DataMessages::error(DataMessages::classify(code, db.lastError().databaseText(), path), path,
                                  QString::fromUtf8(sqlite3_errstr(code)));
    }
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
    kept().clear();
    if (!QSqlDatabase::contains(ConnectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(ConnectionName);
    s_path.clear();
    s_stopped.reset();
    s_statementLimit = std::chrono::milliseconds(0);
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
        if (onServer(db)) {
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
    return onServer(db) && !db.isOpen();
}

void CloseSharedServerConnection()
{
    if (!QSqlDatabase::contains(ConnectionName))
        return;
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    // Closing also drops the driver's watch on the dead socket.
    if (onServer(db)) {
        forgetServerStatements();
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
    if (!onServer(db))
        return false;
    forgetServerStatements();
    db.close();
    if (!db.open())
        return false;
    noteSession(db);
    if (s_stopped) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    }
    return true;
}

QString DatabasePath()
{
    return s_path;
}

void StopWriting(const DatabaseError& reason)
{
    s_stopped = reason;
    if (IsDatabaseOpen() && onServer(SharedConnection())) {
        QSqlQuery query(SharedConnection());
        query.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    }
}

bool WritingStopped()
{
    return s_stopped.has_value();
}

QSqlQuery OpenRecordset(const QString& sql, const QVariantList& values)
{
    return prepared(sql, values);
}

int ExecuteSql(const QString& sql, const QVariantList& values)
{
    return runKept(sql, values, [](QSqlQuery& query) { return query.numRowsAffected(); });
}

QVariant SelectValue(const QString& sql, const QVariantList& values)
{
    return runKept(sql, values, [](QSqlQuery& query) { return query.next() ? query.value(0) : QVariant(); });
}

UnboundedStatements::UnboundedStatements()
    : m_limit(s_statementLimit)
{
    if (m_limit.count() == 0)
        return;
    ExecuteSql(QStringLiteral("Set statement_timeout = 0"));
    s_statementLimit = std::chrono::milliseconds(0);
}

UnboundedStatements::~UnboundedStatements()
{
    if (m_limit.count() == 0)
        return;
    s_statementLimit = m_limit;
    try {
        // Back to the limit the connection was opened with.
        ExecuteSql(QStringLiteral("Reset statement_timeout"));
    } catch (const DatabaseError&) {
        // A broken link takes the session, and the lifted limit, with it.
    }
}

QVariantList SelectRow(const QString& sql, const QVariantList& values)
{
    return runKept(sql, values, [](QSqlQuery& query) {
        QVariantList row;
        if (query.next()) {
            const int columns = query.record().count();
            for (int i = 0; i < columns; ++i)
                row << query.value(i);
        }
        return row;
    });
}

void NotifyAtCommit(const QString& channel)
{
    if (!onServer(SharedConnection()))
        return;
    if (!s_inTransaction) {
        SelectValue(QStringLiteral("Select pg_notify(?, '')"), {channel});
        return;
    }
    if (!s_notifyAtCommit.contains(channel))
        s_notifyAtCommit << channel;
}

Transaction::Transaction(Connection&) : Transaction() {}

Transaction::Transaction()
{
    if (s_stopped)
        throw *s_stopped;
    const QStringList begin = Dialect(CurrentEngine()).beginWrite();
    // On the server the lock goes with the BEGIN, in one round trip.
    const bool together = onServer(SharedConnection());
    try {
        runPlain(together ? begin.join(QStringLiteral("; ")) : begin.first());
    } catch (const DatabaseError& error) {
        if (together && error.fault() != DatabaseFault::Unreachable)
            rollBack();
        throw;
    }
    try {
        for (qsizetype i = 1; i < begin.size() && !together; ++i)
            ExecuteSql(begin.at(i));
    } catch (const DatabaseError&) {
        runPlain(QStringLiteral("ROLLBACK"));
        throw;
    }
    s_inTransaction = true;
    s_notifyAtCommit.clear();
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    rollBack();
}

void Transaction::rollBack()
{
    s_inTransaction = false;
    s_notifyAtCommit.clear();
    try {
        runPlain(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError&) {
        // SQLite has already rolled back when the failing statement ended the transaction.
    }
}

void Transaction::commit()
{
    commit(nullptr);
}

void Transaction::commit(const std::function<bool()>& committed)
{
    // The notifications ride with the COMMIT: the server sends them only if it commits.
    QString statements;
    for (const QString& channel : std::as_const(s_notifyAtCommit))
        statements += QStringLiteral("NOTIFY ") + channel + QStringLiteral("; ");
    statements += QStringLiteral("COMMIT");
    s_inTransaction = false;
    s_notifyAtCommit.clear();
    try {
        runPlain(statements);
    } catch (const DatabaseError& error) {
        if (error.fault() != DatabaseFault::Unreachable) {
            // A NOTIFY that failed left the transaction open, never committed.
            if (statements != QLatin1String("COMMIT"))
                rollBack();
            m_open = false;
            throw;
        }
        m_open = false;
        ServerLink* link = ServerLink::instance();
        const int pid = s_sessionPid;
        const std::function<bool()> settle = [pid, committed] {
            awaitSessionEnd(pid);
            return committed();
        };
        if (committed && link->reconnectNow()) {
            try {
                if (settle())
                    return;
            } catch (const DatabaseError& again) {
                if (again.fault() != DatabaseFault::Unreachable)
                    throw;
                link->setPending(settle);
                throw DatabaseError(DataMessages::outcomeUnknown(), DatabaseFault::Unreachable);
            }
            throw DatabaseError(DataMessages::linkDown(), DatabaseFault::Unreachable);
        }
        if (committed)
            link->setPending(settle);
        throw DatabaseError(DataMessages::outcomeUnknown(), DatabaseFault::Unreachable);
    }
    m_open = false;
}
