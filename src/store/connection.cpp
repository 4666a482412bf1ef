#include "store/connection.h"

#include "store/connectionstate.h"
#include "store/database.h"
#include "store/datamessages.h"
#include "store/linkwatchdog.h"
#include "store/serverlink.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QThread>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <utility>

namespace {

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

constexpr int MostKept = 256;

bool onServer(const QSqlDatabase& db)
{
    return EngineOf(db) == Engine::PostgreSQL;
}

bool writesNothing(const QSqlQuery& query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return false;
    sqlite3_stmt* statement = *static_cast<sqlite3_stmt* const*>(handle.constData());
    return statement && sqlite3_stmt_readonly(statement);
}

int parameterCount(const QSqlQuery& query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return -1;
    sqlite3_stmt* statement = *static_cast<sqlite3_stmt* const*>(handle.constData());
    return statement ? sqlite3_bind_parameter_count(statement) : -1;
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

DatabaseError linkDown(const Connection::State& state)
{
    if (state.counter)
        ServerLink::instance()->markLost();
    return DatabaseError(DataMessages::linkDown(), DatabaseFault::Unreachable);
}

// The server refuses writes once writing has stopped (a read-only session): the refusal is the
// reason writing stopped.
DatabaseError serverFailure(const Connection::State& state, const QSqlDatabase& db, const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    if (state.stopped && code == QLatin1String("25006"))
        return *state.stopped;
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const DatabaseFault fault = DataMessages::classifyServer(code, detail);
    // A broken connection is an outage to ride out, whatever the driver made of it.
    if (fault == DatabaseFault::Unreachable || !db.isOpen())
        return linkDown(state);
    return DataMessages::error(fault, state.shown, detail, DataMessages::missingRelation(detail));
}

// The operator's message for the failure the connection just reported; a damaged page also stops
// every later write.
DatabaseError failure(Connection& connection, const QSqlDatabase& db, const QSqlError& error)
{
    const Connection::State& state = connection.state();
    if (onServer(db))
        return serverFailure(state, db, error);
    bool known = false;
    int code = error.nativeErrorCode().toInt(&known);
    if (!known || code == 0) {
        sqlite3* handle = SqliteHandleOf(db);
        code = handle ? sqlite3_extended_errcode(handle) : SQLITE_ERROR;
    }
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const DatabaseFault fault = DataMessages::classify(code, detail, state.shown);
    DatabaseError raised =
        DataMessages::error(fault, state.shown, detail, DataMessages::missingTable(detail));
    if (fault == DatabaseFault::Damaged)
        connection.stopWriting(raised);
    return raised;
}

// The open QtSql connection; an outage (or none opened) raises the operator's message.
QSqlDatabase openDatabase(const Connection& connection, const Connection::State& state)
{
    QSqlDatabase db = connection.database();
    if (!db.isOpen()) {
        if (onServer(db))
            throw linkDown(state);
        throw DatabaseError(QStringLiteral("ยังไม่ได้เปิดฐานข้อมูล"));
    }
    return db;
}

// Bounds one statement on the server; nothing on a file.
WatchedStatement watched(const Connection::State& state, const QSqlDatabase& db)
{
    PGconn* link = onServer(db) ? serverHandle(db) : nullptr;
    return WatchedStatement(link ? PQsocket(link) : -1, state.statementLimit);
}

void bindAndRun(Connection& connection, const QSqlDatabase& db, QSqlQuery& query, const QVariantList& values)
{
    const Connection::State& state = connection.state();
    // The server refuses the writes of a stopped connection itself.
    if (state.stopped && !onServer(db) && !writesNothing(query))
        throw *state.stopped;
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
        throw failure(connection, db, query.lastError());
}

QSqlQuery prepared(Connection& connection, const QString& sql, const QVariantList& values)
{
    QSqlDatabase db = openDatabase(connection, connection.state());
    const WatchedStatement watch = watched(connection.state(), db);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The server prepares only statements that read or change rows, and a statement without
    // values gains nothing from it; the server also refuses the writes of a stopped connection.
    if (values.isEmpty() && onServer(db)) {
        if (!query.exec(sql))
            throw failure(connection, db, query.lastError());
        return query;
    }
    if (!query.prepare(sql))
        throw failure(connection, db, query.lastError());
    bindAndRun(connection, db, query, values);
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
auto runKept(Connection& connection, const QString& sql, const QVariantList& values, Read read)
{
    Connection::State& state = connection.state();
    QSqlDatabase db = openDatabase(connection, state);
    const bool server = onServer(db);
    if (server && !serverKeeps(sql, values)) {
        QSqlQuery fresh = prepared(connection, sql, values);
        return read(fresh);
    }
    auto found = state.kept.find(sql);
    if (found == state.kept.end()) {
        if (state.kept.size() >= MostKept)
            state.kept.clear();
        const WatchedStatement watch = watched(state, db);
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            throw failure(connection, db, query.lastError());
        const qsizetype places = server ? values.size() : parameterCount(query);
        found = state.kept.emplace(sql, KeptStatement{std::move(query), places}).first;
    }
    // A kept statement would run with the values of its last run in the places not given; a fresh
    // one refuses the mismatch as before.
    if (found->second.values != values.size()) {
        QSqlQuery fresh = prepared(connection, sql, values);
        return read(fresh);
    }
    QSqlQuery& query = found->second.query;
    const WatchedStatement watch = watched(state, db);
    try {
        bindAndRun(connection, db, query, values);
    } catch (...) {
        query.finish();
        throw;
    }
    auto result = read(query);
    // On the server the rest of the result is taken first. libpq parses nothing past a result the
    // driver has only partly taken (a kept query reads row by row), so a notification arriving
    // after it would wait in libpq's buffer, where the driver's socket notifier never sees it,
    // until this connection's next statement: every listener would hear other counters late.
    if (server) {
        while (query.nextResult()) {
        }
    }
    // Reset, so that it holds no read snapshot of the file meanwhile.
    query.finish();
    return result;
}

// A statement that cannot be prepared (transaction control on the server), run once. On the
// server `sql` may hold several statements, sent together in one round trip; the first that fails
// ends it.
void runPlain(Connection& connection, const QString& sql)
{
    QSqlDatabase db = openDatabase(connection, connection.state());
    const WatchedStatement watch = watched(connection.state(), db);
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw failure(connection, db, query.lastError());
    while (query.nextResult()) {
    }
    if (query.lastError().isValid())
        throw failure(connection, db, query.lastError());
}

// Waits (within the statement timeout) until the server has ended the session `pid`: until then a
// COMMIT it received may still be under way and another session would not see it yet.
void awaitSessionEnd(Connection& connection, int pid)
{
    if (pid == 0)
        return;
    QElapsedTimer waited;
    waited.start();
    const qint64 limit = qMax<qint64>(connection.state().statementLimit.count(), 1000);
    const QString lives = QStringLiteral("Select Count(*) From pg_stat_activity Where pid = ?");
    while (connection.selectValue(lives, {pid}).toInt() > 0 && waited.elapsed() < limit)
        QThread::msleep(20);
}

} // namespace

sqlite3* SqliteHandleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

void Connection::State::noteSession(const QSqlDatabase& db)
{
    PGconn* link = serverHandle(db);
    sessionPid = link ? PQbackendPID(link) : 0;
}

Connection::Connection(const QString& connectionName)
    : m_name(connectionName), m_state(std::make_unique<State>())
{
}

Connection::~Connection()
{
    // The kept statements go before the connection they were prepared on.
    m_state->kept.clear();
    if (!m_state->owned || !QSqlDatabase::contains(m_name))
        return;
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

QString Connection::path() const
{
    return m_state->shown;
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

Engine Connection::engine() const
{
    return EngineOf(database());
}

QSqlQuery Connection::openRecordset(const QString& sql, const QVariantList& values)
{
    return prepared(*this, sql, values);
}

int Connection::execute(const QString& sql, const QVariantList& values)
{
    return runKept(*this, sql, values, [](QSqlQuery& query) { return query.numRowsAffected(); });
}

int Connection::executeTogether(const QList<Dialect::Statement>& writes)
{
    int changed = 0;
    for (const Dialect::Statement& statement : dialect().together(writes))
        changed = execute(statement.sql, statement.values);
    return changed;
}

QVariant Connection::selectValue(const QString& sql, const QVariantList& values)
{
    return runKept(*this, sql, values,
                   [](QSqlQuery& query) { return query.next() ? query.value(0) : QVariant(); });
}

QVariantList Connection::selectRow(const QString& sql, const QVariantList& values)
{
    return runKept(*this, sql, values, [](QSqlQuery& query) {
        QVariantList row;
        if (query.next()) {
            const int columns = query.record().count();
            for (int i = 0; i < columns; ++i)
                row << query.value(i);
        }
        return row;
    });
}

void Connection::notifyAtCommit(const QString& channel)
{
    if (!m_state->inTransaction) {
        if (onServer(openDatabase(*this, *m_state)))
            selectValue(QStringLiteral("Select pg_notify(?, '')"), {channel});
        if (m_state->onChangeCommitted)
            m_state->onChangeCommitted();
        return;
    }
    m_state->changeAnnounced = true;
    if (!onServer(openDatabase(*this, *m_state)))
        return;
    if (!m_state->notifyAtCommit.contains(channel))
        m_state->notifyAtCommit << channel;
}

void Connection::setOnChangeCommitted(std::function<void()> callback)
{
    m_state->onChangeCommitted = std::move(callback);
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

void Connection::stopWriting(const DatabaseError& reason)
{
    m_state->stopped = reason;
    QSqlDatabase db = database();
    if (db.isOpen() && onServer(db)) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    }
}

void Connection::setOperatorName(const QString& name)
{
    m_state->operatorName = name;
}

QString Connection::operatorName() const
{
    return m_state->operatorName;
}

bool Connection::writingStopped() const
{
    return m_state->stopped.has_value();
}

Connection& CounterConnection()
{
    // Never destroyed: at exit Qt's connections may be gone before a kept query would be.
    static Connection* const connection = [] {
        auto* shared = new Connection(SharedConnectionName);
        shared->state().counter = true;
        return shared;
    }();
    return *connection;
}

UnboundedStatements::UnboundedStatements() : UnboundedStatements(CounterConnection()) {}

UnboundedStatements::UnboundedStatements(Connection& connection)
    : m_connection(connection), m_limit(connection.state().statementLimit)
{
    if (m_limit.count() == 0)
        return;
    m_connection.execute(QStringLiteral("Set statement_timeout = 0"));
    m_connection.state().statementLimit = std::chrono::milliseconds(0);
}

UnboundedStatements::~UnboundedStatements()
{
    if (m_limit.count() == 0)
        return;
    m_connection.state().statementLimit = m_limit;
    try {
        // Back to the limit the connection was opened with.
        m_connection.execute(QStringLiteral("Reset statement_timeout"));
    } catch (const DatabaseError&) {
        // A broken link takes the session, and the lifted limit, with it.
    }
}

Transaction::Transaction() : Transaction(CounterConnection()) {}

Transaction::Transaction(Connection& connection) : m_connection(connection)
{
    Connection::State& state = connection.state();
    if (state.stopped)
        throw *state.stopped;
    const QStringList begin = connection.dialect().beginWrite();
    // On the server the lock goes with the BEGIN, in one round trip.
    const bool together = onServer(openDatabase(connection, state));
    try {
        runPlain(connection, together ? begin.join(QStringLiteral("; ")) : begin.first());
    } catch (const DatabaseError& error) {
        if (together && error.fault() != DatabaseFault::Unreachable)
            rollBack();
        throw;
    }
    try {
        for (qsizetype i = 1; i < begin.size() && !together; ++i)
            connection.execute(begin.at(i));
    } catch (const DatabaseError&) {
        runPlain(connection, QStringLiteral("ROLLBACK"));
        throw;
    }
    state.inTransaction = true;
    state.notifyAtCommit.clear();
    state.changeAnnounced = false;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    rollBack();
}

void Transaction::rollBack()
{
    Connection::State& state = m_connection.state();
    state.inTransaction = false;
    state.notifyAtCommit.clear();
    state.changeAnnounced = false;
    try {
        runPlain(m_connection, QStringLiteral("ROLLBACK"));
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
    Connection::State& state = m_connection.state();
    // The notifications ride with the COMMIT: the server sends them only if it commits.
    QString statements;
    for (const QString& channel : std::as_const(state.notifyAtCommit))
        statements += QStringLiteral("NOTIFY ") + channel + QStringLiteral("; ");
    statements += QStringLiteral("COMMIT");
    const bool announced = std::exchange(state.changeAnnounced, false);
    state.inTransaction = false;
    state.notifyAtCommit.clear();
    try {
        runPlain(m_connection, statements);
    } catch (const DatabaseError& error) {
        if (error.fault() != DatabaseFault::Unreachable) {
            // A NOTIFY that failed left the transaction open, never committed.
            if (statements != QLatin1String("COMMIT"))
                rollBack();
            m_open = false;
            throw;
        }
        m_open = false;
        // Only the counter's link reconnects and settles the outcome later; on any other
        // connection the caller hears that it is unknown.
        if (!state.counter)
            throw DatabaseError(DataMessages::outcomeUnknown(), DatabaseFault::Unreachable);
        ServerLink* link = ServerLink::instance();
        Connection& connection = m_connection;
        const int pid = state.sessionPid;
        const std::function<bool()> settle = [&connection, pid, committed] {
            awaitSessionEnd(connection, pid);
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
    if (announced && state.onChangeCommitted)
        state.onChangeCommitted();
}
