#include "data/schema.h"

#include "data/databaseerror.h"
#include "data/datamessages.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

namespace {

// Amount columns are NUMERIC so that both whole and fractional values keep their exact form.
const QStringList Version1 = {
    QStringLiteral("CREATE TABLE CafeSetup ("
                   " CafeName TEXT, CafeAddress TEXT, CafeRentRate NUMERIC, CafeMinRentAmt NUMERIC,"
                   " CafeComNum INTEGER, CafeIsUse TEXT, CafeRecSts TEXT)"),
    QStringLiteral("CREATE TABLE Computer ("
                   " ComID TEXT NOT NULL PRIMARY KEY, CustID TEXT NOT NULL DEFAULT '',"
                   " CustName TEXT NOT NULL DEFAULT '', ComChkIn TEXT, ComChkOut TEXT, ComPayAmt NUMERIC,"
                   " ComRecSts TEXT NOT NULL DEFAULT '0', ComTimeLock INTEGER NOT NULL DEFAULT 0)"),
    QStringLiteral("CREATE TABLE MemberType ("
                   " MemTypeID TEXT NOT NULL PRIMARY KEY, MemTypeDesc TEXT NOT NULL,"
                   " MemRentAmt NUMERIC NOT NULL DEFAULT 0, MemMinRentAmt NUMERIC NOT NULL DEFAULT 0)"),
    QStringLiteral("CREATE TABLE Member ("
                   " MemID TEXT NOT NULL PRIMARY KEY, MemName TEXT NOT NULL, MemAddr TEXT, MemTel TEXT,"
                   " MemRegDate TEXT, MemLastDate TEXT, MemIsCard TEXT NOT NULL DEFAULT '0', MemTypeID TEXT)"),
    QStringLiteral("CREATE TABLE Statement ("
                   " StmID TEXT NOT NULL PRIMARY KEY, StmDate TEXT NOT NULL, StmCustID TEXT NOT NULL DEFAULT '',"
                   " StmCustName TEXT NOT NULL DEFAULT '', StmComID TEXT NOT NULL, StmTimeIn TEXT, StmTimeOut TEXT,"
                   " StmTimeUse INTEGER NOT NULL DEFAULT 0, StmAmt NUMERIC NOT NULL DEFAULT 0,"
                   " StmDiscAmt NUMERIC NOT NULL DEFAULT 0, StmNetAmt NUMERIC NOT NULL DEFAULT 0)"),
    QStringLiteral("CREATE TABLE StatementDelete ("
                   " StmID TEXT NOT NULL PRIMARY KEY, StmDate TEXT NOT NULL, StmCustID TEXT NOT NULL DEFAULT '',"
                   " StmCustName TEXT NOT NULL DEFAULT '', StmComID TEXT NOT NULL, StmTimeIn TEXT, StmTimeOut TEXT,"
                   " StmTimeUse INTEGER NOT NULL DEFAULT 0, StmAmt NUMERIC NOT NULL DEFAULT 0, StmResn TEXT)"),
    QStringLiteral("CREATE INDEX StatementByDate ON Statement (StmDate)"),
    QStringLiteral("CREATE INDEX StatementByCustomer ON Statement (StmCustID, StmID)"),
    QStringLiteral("CREATE INDEX StatementDeleteByDate ON StatementDelete (StmDate)"),
    QStringLiteral("CREATE INDEX MemberByName ON Member (MemName)"),
    // The rental listings: the customer column is the code and the name (the name alone for a
    // walk-in), the time-used column the hh.mm text of the minutes.
    QStringLiteral("CREATE VIEW qStmn1 AS SELECT StmID, StmDate, StmTimeIn, StmTimeOut, StmComID,"
                   " CASE WHEN StmCustID = '' THEN StmCustName ELSE StmCustID || ' ' || StmCustName END AS StmCust,"
                   " CASE WHEN StmTimeUse > 0 THEN printf('%02d.%02d', (StmTimeUse / 60) % 100, StmTimeUse % 60)"
                   " ELSE '' END AS StmTime,"
                   " StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt, StmCustID, StmCustName FROM Statement"),
    QStringLiteral("CREATE VIEW qStmnDel AS SELECT StmID, StmDate, StmTimeIn, StmTimeOut, StmComID,"
                   " CASE WHEN StmCustID = '' THEN StmCustName ELSE StmCustID || ' ' || StmCustName END AS StmCust,"
                   " CASE WHEN StmTimeUse > 0 THEN printf('%02d.%02d', (StmTimeUse / 60) % 100, StmTimeUse % 60)"
                   " ELSE '' END AS StmTime,"
                   " StmTimeUse, StmAmt, StmResn, StmCustID, StmCustName FROM StatementDelete"),
};

// The counter's own settings (PromptPay ID, receipts), one row, beside the shop's.
const QStringList Version3 = {
    QStringLiteral("CREATE TABLE CounterSetup ("
                   " CtrPromptPayID TEXT NOT NULL DEFAULT '', CtrReceiptMode INTEGER NOT NULL DEFAULT 1,"
                   " CtrPaperWidth INTEGER NOT NULL DEFAULT 80)"),
};

// Each statement gets a fresh query on the given connection, and any failure becomes a
// DatabaseError carrying the driver's text, so callers unwind by exception instead of checking
// results.
void run(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw DatabaseError(query.lastError().text());
}

int userVersion(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        throw DatabaseError(query.lastError().text());
    return query.value(0).toInt();
}

// Counts every object in sqlite_master (tables, indexes, views, triggers), so any one of them
// makes the file count as already used.
bool hasTables(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next())
        throw DatabaseError(query.lastError().text());
    return query.value(0).toInt() > 0;
}

// `from` is the version the file holds, and each block runs while `from` is below its version.
// From 0, Version1 and then Version3 run; from 1 or 2, only Version3 runs; from 3 or 4, no
// statements run and only the stamp moves to CurrentVersion.
void applyMigrations(QSqlDatabase& db, int from)
{
    // BEGIN IMMEDIATE takes the write lock before the first step, so no other connection writes
    // between the steps, and the new objects and the stamp commit together.
    run(db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (from < 1) {
            for (const QString& statement : Version1)
                run(db, statement);
        }
        // Later versions add their steps here, each guarded by `from < N`.
        if (from < 3) {
            for (const QString& statement : Version3)
                run(db, statement);
        }
        // The stamp is written inside the same transaction, so a rolled-back migration leaves the
        // old version in place and the next migrate tries again.
        run(db, QStringLiteral("PRAGMA user_version = %1").arg(Schema::CurrentVersion));
        run(db, QStringLiteral("COMMIT"));
    } catch (...) {
        // The rollback uses its own query and ignores its result, so the exception that is
        // rethrown is the original failure, not a rollback error.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

} // namespace

void Schema::migrate(QSqlDatabase& db, const QString& path)
{
    const int version = userVersion(db);
    if (version == CurrentVersion)
        return;
    // A higher stamp is refused before anything is written, and the found version goes into the
    // message.
    if (version > CurrentVersion)
        throw DataMessages::error(DatabaseFault::NewerVersion, path, QString(), QString::number(version));
    // A zero stamp is refused here, so migrate never lays down a schema on a file that
    // createDeliveredDatabase did not make.
    if (version == 0)
        throw DataMessages::error(DatabaseFault::NotADatabase, path);
    applyMigrations(db, version);
}

void Schema::createDeliveredDatabase(const QString& path)
{
    // Checked before opening, because opening an SQLite path that does not exist creates the file.
    if (QFileInfo::exists(path))
        throw DatabaseError(DataMessages::fileExists(path));
    // A unique connection name keeps this temporary connection apart from any other registered
    // with QSqlDatabase. The name is removed once the inner block has ended and the handle is
    // gone.
    const QString name = QStringLiteral("brimvale-create-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            throw DatabaseError(DataMessages::cannotCreate(path, db.lastError().text()));
        try {
            // An open that still finds schema objects means the path is already a database, and it
            // is refused.
            if (hasTables(db))
                throw DatabaseError(DataMessages::fileExists(path));
            // Set before any transaction is opened, because SQLite cannot switch into WAL mode
            // inside a transaction.
            run(db, QStringLiteral("PRAGMA journal_mode = WAL"));
            // Starting from 0 runs every version's steps and commits the schema together with the
            // CurrentVersion stamp, before any rows are seeded.
            applyMigrations(db, 0);
            run(db, QStringLiteral("BEGIN IMMEDIATE"));
            QSqlQuery station(db);
            station.prepare(QStringLiteral("INSERT INTO Computer (ComID, ComRecSts, ComTimeLock) VALUES (?, '0', 0)"));
            // Station codes are the loop number padded to two digits, for example 7 gives "07" and
            // 54 gives "54". Each station starts free, with status '0' and no time lock.
            for (int i = 1; i <= 54; ++i) {
                station.addBindValue(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
                if (!station.exec())
                    throw DatabaseError(station.lastError().text());
            }
            QSqlQuery type(db);
            // The built-in type "00" rents at 20 with no minimum. Its description goes in as a
            // bound value.
            type.prepare(QStringLiteral("INSERT INTO MemberType (MemTypeID, MemTypeDesc, MemRentAmt, MemMinRentAmt)"
                                        " VALUES ('00', ?, 20, 0)"));
            type.addBindValue(QStringLiteral("ทั่วไป"));
            if (!type.exec())
                throw DatabaseError(type.lastError().text());
            run(db, QStringLiteral("COMMIT"));
        } catch (...) {
            // The connection is closed and its name released before the files are deleted, so this
            // connection no longer holds them. The -wal and -shm files are the side files that WAL
            // mode creates.
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            // The file did not exist before: leave nothing half-made behind.
            for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(path + suffix);
            throw;
        }
        db.close();
    }
    // Called outside the inner block, so the QSqlDatabase handle of this name has already been
    // destroyed.
    QSqlDatabase::removeDatabase(name);
}
