/*
 * Copies a shop's data tables between a SQLite file and a PostgreSQL database, and proves the copy
 * by measuring both sides. CopyDatabase opens the source for reading inside one snapshot
 * transaction. It prepares the destination: on a server, the schema is created inside an open
 * transaction; for a file, a delivered database is written under a .partial name. It then hands
 * both connections to copyAndCheck. That runs CopyRows, which for each table in DataTables order
 * empties the destination table, reinserts the source rows in batches (row ids included) and moves
 * the server's sequences. Measure and FirstDifference then decide whether the destination
 * transaction may commit, and each DatabaseError becomes an Outcome with copied false.
 */
#include "store/databasecopy.h"

#include "store/database.h"
#include "store/databaseerror.h"
#include "store/datamessages.h"
#include "store/engine.h"
#include "store/plainstatement.h"
#include "store/schema.h"
#include "store/schemapostgres.h"
#include "store/serveraddress.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Rows sent in one INSERT: one round trip to a server per batch instead of per row.
constexpr int BatchRows = 200;

// Amount columns whose totals must match, by table.
const QHash<QString, QStringList>& moneyColumns()
{
    // A table absent from this hash gets an empty list from value(), so Measure counts its rows
    // and sums no money for it.
    static const QHash<QString, QStringList> columns = {
        {QStringLiteral("Statement"),
         {QStringLiteral("StmAmt"), QStringLiteral("StmDiscAmt"), QStringLiteral("StmNetAmt")}},
        {QStringLiteral("StatementDelete"), {QStringLiteral("StmAmt")}},
        {QStringLiteral("CashUp"), {QStringLiteral("CupNetAmt"), QStringLiteral("CupCounted")}},
    };
    return columns;
}

bool isServer(const QSqlDatabase& db)
{
    return EngineOf(db) == Engine::PostgreSQL;
}

// Whether the table has a row id that can be read and written: every table on the server, and on
// SQLite those not declared WITHOUT ROWID.
bool hasRowId(QSqlDatabase& db, const QString& table)
{
    // Every table on the server counts as having a row id; on SQLite a table declared WITHOUT
    // ROWID makes this probe fail. Limit 0 reads no rows.
    if (isServer(db))
        return true;
    QSqlQuery probe(db);
    return probe.exec(QStringLiteral("Select rowid From %1 Limit 0").arg(table));
}

// The columns of a table (the server's row id column is handled apart from them).
QStringList columnsOf(QSqlDatabase& db, const QString& table)
{
    // The columns a statement gives: the server's driver looks up unquoted names in their own case.
    const QSqlRecord record =
        RunPlainStatement(db, QStringLiteral("Select * From %1 Where 1 = 0").arg(table)).record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i);
        // The rowid is dropped here so copyTable can put it first, and only when both sides have
        // one. The comparison ignores case because the server may report names folded.
        if (name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0)
            names << name;
    }
    return names;
}

// Names are the program's own (never the operator's) and written unquoted, so that each engine
// folds their case as it does in every other statement of the program.
QString joined(const QStringList& names)
{
    return names.join(QStringLiteral(", "));
}

void insertBatch(QSqlDatabase& to, const QString& head, int columnCount, const QList<QVariantList>& rows)
{
    if (rows.isEmpty())
        return;
    // For columnCount 3 this builds "(?,?,?)". A batch of 200 rows repeats it 200 times with
    // commas between, and values holds 600 entries in row order, one for each placeholder.
    const QString one = QLatin1Char('(') +
                        QStringList(columnCount, QStringLiteral("?")).join(QLatin1Char(',')) +
                        QLatin1Char(')');
    QVariantList values;
    values.reserve(rows.size() * columnCount);
    for (const QVariantList& row : rows)
        values += row;
    RunPlainStatement(to, head + QStringList(rows.size(), one).join(QLatin1Char(',')), values);
}

// The server hands out row ids and counters from sequences; after rows with their own ids
// arrived, the next id must follow the largest copied one.
void resumeSequences(QSqlDatabase& to, const QString& table, const QStringList& columns)
{
    // Only the server has sequences to move, so a file destination returns here.
    if (!isServer(to))
        return;
    for (const QString& column : columns) {
        // Names are lowered because the server folds unquoted names to lower case. A column with
        // no sequence gives no row or a null and is skipped.
        QSqlQuery sequence = RunPlainStatement(to, QStringLiteral("Select pg_get_serial_sequence(?, ?)"),
                                               {table.toLower(), column.toLower()});
        if (!sequence.next() || sequence.value(0).isNull())
            continue;
        // With is_called false, the next value handed out is exactly the one set. If the largest
        // copied id is 57, the next new row gets 58; an empty table gives 0 + 1, so 1.
        RunPlainStatement(to,
                          QStringLiteral("Select setval(?, coalesce((Select max(%1) From %2), 0) + 1, false)")
                              .arg(column, table),
                          {sequence.value(0)});
    }
}

void copyTable(QSqlDatabase& from, QSqlDatabase& to, const QString& table)
{
    const QStringList columns = columnsOf(from, table);
    const QStringList target = columnsOf(to, table);
    // Every source column must exist in the destination, in any case. Extra destination columns
    // are left out of the insert.
    for (const QString& column : columns) {
        if (!target.contains(column, Qt::CaseInsensitive))
            throw DatabaseError(QStringLiteral("ฐานข้อมูลปลายทางไม่มีช่อง %1 ในตาราง %2").arg(column, table));
    }
    // Row ids are written only when both sides can take them; otherwise only the named columns
    // travel.
    const bool withRowId = hasRowId(from, table) && hasRowId(to, table);
    const QStringList written = withRowId ? QStringList{QStringLiteral("rowid")} + columns : columns;

    // The delivered rows are deleted first so the copied rows replace them. This runs in the
    // caller's transaction, so a later failure restores them.
    RunPlainStatement(to, QStringLiteral("Delete From %1").arg(table));
    QSqlQuery rows = RunPlainStatement(
        from, QStringLiteral("Select %1 From %2%3")
                  .arg(joined(written), table, withRowId ? QStringLiteral(" Order By rowid") : QString()));
    const QString head = QStringLiteral("Insert Into %1 (%2) Values ").arg(table, joined(written));
    QList<QVariantList> batch;
    batch.reserve(BatchRows);
    while (rows.next()) {
        QVariantList row;
        row.reserve(written.size());
        for (int i = 0; i < written.size(); ++i)
            row << rows.value(i);
        batch << row;
        // Full batches are sent as they fill, and the remainder goes after the loop. For example,
        // 450 rows go as 200, 200 and 50.
        if (batch.size() == BatchRows) {
            insertBatch(to, head, int(written.size()), batch);
            batch.clear();
        }
    }
    // A read that failed ends next() just as the end of the rows does. Checking lastError keeps a
    // partial read from passing as the whole table.
    if (rows.lastError().isValid())
        throw DatabaseError(rows.lastError().text());
    insertBatch(to, head, int(written.size()), batch);
    // Passes the written columns, rowid included, so the row id sequence also follows the largest
    // copied id.
    resumeSequences(to, table, written);
}

} // namespace

// Tables are copied and measured in this order, and FirstDifference reports the first table in it
// whose row counts differ.
const QStringList& DatabaseCopy::DataTables()
{
    static const QStringList tables = {
        QStringLiteral("CafeSetup"),        QStringLiteral("CounterSetup"),    QStringLiteral("MemberType"),
        QStringLiteral("Member"),           QStringLiteral("Computer"),        QStringLiteral("Statement"),
        QStringLiteral("StatementPayment"), QStringLiteral("StatementDelete"), QStringLiteral("CashUp"),
        QStringLiteral("Account"),          QStringLiteral("AccountSetup"),    QStringLiteral("AuditLog"),
        QStringLiteral("StationEnrolment"), QStringLiteral("StationSetup"),
    };
    return tables;
}

DatabaseCopy::Totals DatabaseCopy::Measure(QSqlDatabase& db)
{
    Totals totals;
    for (const QString& table : DataTables()) {
        QSqlQuery count = RunPlainStatement(db, QStringLiteral("Select count(*) From %1").arg(table));
        // A count query that gives no row is recorded as 0 rows.
        totals.rows.insert(table, count.next() ? count.value(0).toLongLong() : 0);
        const QStringList columns = moneyColumns().value(table);
        if (columns.isEmpty())
            continue;
        // Added up here, one row at a time, because neither engine sums NUMERIC the same exact way.
        QSqlQuery amounts =
            RunPlainStatement(db, QStringLiteral("Select %1 From %2").arg(joined(columns), table));
        QList<Money> sums(columns.size());
        while (amounts.next()) {
            for (int i = 0; i < columns.size(); ++i)
                sums[i] += Money::fromVariant(amounts.value(i));
        }
        for (int i = 0; i < columns.size(); ++i)
            totals.money.insert(table + QLatin1Char('.') + columns[i], sums[i]);
    }
    return totals;
}

QString DatabaseCopy::FirstDifference(const Totals& from, const Totals& to)
{
    for (const QString& table : DataTables()) {
        // Row counts are compared before money, so a missing row is reported as a count
        // difference. A table missing from either hash reads as 0.
        if (from.rows.value(table) != to.rows.value(table))
            return QStringLiteral("%1: %2 / %3 แถว")
                .arg(table)
                .arg(from.rows.value(table))
                .arg(to.rows.value(table));
    }
    // Only the source's money keys are walked. Both sides are measured over the same tables and
    // columns, so their key sets match.
    for (auto it = from.money.cbegin(); it != from.money.cend(); ++it) {
        if (to.money.value(it.key()) != it.value())
            return QStringLiteral("%1: %2 / %3")
                .arg(it.key(), it.value().toPlainString(), to.money.value(it.key()).toPlainString());
    }
    return {};
}

void DatabaseCopy::CopyRows(QSqlDatabase& from, QSqlDatabase& to)
{
    for (const QString& table : DataTables())
        copyTable(from, to, table);
}

namespace {

QString shownName(const QString& databaseName)
{
    return EngineOf(databaseName) == Engine::PostgreSQL ? ServerAddress::display(databaseName)
                                                        : QFileInfo(databaseName).absoluteFilePath();
}

// A connection added under a name of its own and removed again, whatever happens.
class SideConnection
{
public:
    // A fresh UUID in each name keeps the source and target connections from colliding in QtSql's
    // registry of named connections.
    SideConnection()
        : m_name(QStringLiteral("brimvale-copy-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
    }
    ~SideConnection()
    {
        // Only a connection registered under the name is closed and removed, so a SideConnection
        // whose opening threw is destroyed without effect.
        if (QSqlDatabase::contains(m_name)) {
            QSqlDatabase::database(m_name, false).close();
            QSqlDatabase::removeDatabase(m_name);
        }
    }
    SideConnection(const SideConnection&) = delete;
    SideConnection& operator=(const SideConnection&) = delete;
    const QString& name() const { return m_name; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

int sqliteVersion(QSqlDatabase& db)
{
    QSqlQuery version = RunPlainStatement(db, QStringLiteral("PRAGMA user_version"));
    return version.next() ? version.value(0).toInt() : 0;
}

// Copies inside the destination's transaction and keeps it only when both sides measure the same.
void copyAndCheck(QSqlDatabase& from, QSqlDatabase& to, DatabaseCopy::Totals& measured)
{
    DatabaseCopy::CopyRows(from, to);
    // The source is measured inside the same snapshot it was copied from, and the destination
    // inside its still-open transaction. Both measurements therefore cover exactly the copied
    // rows.
    measured = DatabaseCopy::Measure(from);
    // Any difference throws, and the caller rolls the destination back.
    const QString difference = DatabaseCopy::FirstDifference(measured, DatabaseCopy::Measure(to));
    if (!difference.isEmpty())
        throw DatabaseError(QStringLiteral("สำเนาไม่ตรงกับต้นฉบับ (%1) จึงไม่เก็บสำเนาไว้").arg(difference));
}

QString summary(const DatabaseCopy::Totals& totals)
{
    // The figures come from the source's measurement, which matches the destination's once
    // copyAndCheck has returned.
    return QStringLiteral("สมาชิก %1 คน รายการชำระเงิน %2 รายการ (รวม %3 บาท) รายการยกเลิก %4 รายการ")
        .arg(totals.rows.value(QStringLiteral("Member")))
        .arg(totals.rows.value(QStringLiteral("Statement")))
        .arg(totals.money.value(QStringLiteral("Statement.StmNetAmt")).toPlainString())
        .arg(totals.rows.value(QStringLiteral("StatementDelete")));
}

} // namespace

DatabaseCopy::Outcome DatabaseCopy::CopyDatabase(const QString& from, const QString& to)
{
    const QString shownFrom = shownName(from);
    const QString shownTo = shownName(to);
    Totals measured;
    try {
        SideConnection source;
        QSqlDatabase in = OpenSideConnection(from, source.name(), true);
        // Only a file source has its user_version checked here; OpenSideConnection requires a
        // server source to be at this program's version.
        if (EngineOf(from) == Engine::SQLite && sqliteVersion(in) < Schema::CurrentVersion)
            throw DatabaseError(QStringLiteral("ไฟล์ต้นฉบับเป็นรุ่นเก่า ให้เปิดไฟล์นี้ด้วยโปรแกรมหนึ่งครั้งก่อน แล้วจึงคัดลอก\n%1")
                                    .arg(shownFrom));
        // One snapshot of the source from the first count to the last row.
        RunPlainStatement(in, EngineOf(from) == Engine::PostgreSQL
                                  ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                                  : QStringLiteral("BEGIN"));

        SideConnection target;
        if (EngineOf(to) == Engine::PostgreSQL) {
            QSqlDatabase out = ConnectServer(to, target.name());
            RunPlainStatement(out, QStringLiteral("BEGIN"));
            try {
                // The schema is created inside the open transaction, so on PostgreSQL a ROLLBACK
                // removes it together with any copied rows.
                SchemaPostgres::createWithin(out);
                copyAndCheck(in, out, measured);
                RunPlainStatement(out, QStringLiteral("COMMIT"));
            } catch (...) {
                // The rollback's own failure is ignored, so the error rethrown is the one that
                // caused it.
                QSqlQuery(out).exec(QStringLiteral("ROLLBACK"));
                throw;
            }
        } else {
            // The check uses the absolute path, the same one the rename below targets.
            if (QFileInfo::exists(shownTo))
                throw DatabaseError(DataMessages::fileExists(shownTo));
            // Written under a name of its own and put in place only when whole and checked.
            const QString partial = shownTo + QStringLiteral(".partial");
            // Any .partial file already there is removed, so createDeliveredDatabase starts from
            // nothing.
            QFile::remove(partial);
            Schema::createDeliveredDatabase(partial);
            try {
                QSqlDatabase out = OpenSideConnection(partial, target.name(), false);
                // BEGIN IMMEDIATE takes SQLite's write lock before the first row is written.
                RunPlainStatement(out, QStringLiteral("BEGIN IMMEDIATE"));
                try {
                    copyAndCheck(in, out, measured);
                    RunPlainStatement(out, QStringLiteral("COMMIT"));
                } catch (...) {
                    QSqlQuery(out).exec(QStringLiteral("ROLLBACK"));
                    throw;
                }
                // The TRUNCATE checkpoint moves the WAL's contents into the main file and empties
                // the -wal, so the renamed file is complete on its own after close.
                RunPlainStatement(out, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                out.close();
                // The destination is checked again just before the rename, because a file may have
                // appeared there since the first check. QFile::rename does not overwrite an
                // existing file either.
                if (QFileInfo::exists(shownTo) || !QFile::rename(partial, shownTo))
                    throw DatabaseError(DataMessages::fileExists(shownTo));
                QFile::remove(partial + QStringLiteral("-wal"));
                QFile::remove(partial + QStringLiteral("-shm"));
            } catch (...) {
                // On any failure the partial file, its -wal and its -shm are removed, so nothing
                // is left beside the destination.
                for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                    QFile::remove(partial + suffix);
                throw;
            }
        }
        // Reached only after a successful copy. Rolling back ends the read snapshot; the source
        // was only read.
        QSqlQuery(in).exec(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError& error) {
        // Only DatabaseError becomes an Outcome; other exceptions pass on. Both SideConnection
        // destructors run while the stack unwinds, before this return.
        return {false, QStringLiteral("คัดลอกข้อมูลไม่สำเร็จ ไม่มีการเปลี่ยนแปลงใด ๆ\n%1").arg(error.message())};
    }
    return {true, QStringLiteral("คัดลอกข้อมูลของร้านเรียบร้อยแล้ว\nจาก %1\nไปยัง %2\n%3")
                      .arg(shownFrom, shownTo, summary(measured))};
}
