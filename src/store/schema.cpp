#include "store/schema.h"

#include "base/stations.h"
#include "store/databaseerror.h"
#include "store/datamessages.h"
#include "store/logchain.h"
#include "store/privatefiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

#include <cerrno>

namespace {

// Amount columns are NUMERIC: a whole amount is kept as an integer; SQLite keeps a fraction as a
// double, which gives back every amount up to Money::largestTyped() exactly.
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
    QStringLiteral(
        "CREATE TABLE Member ("
        " MemID TEXT NOT NULL PRIMARY KEY, MemName TEXT NOT NULL, MemAddr TEXT, MemTel TEXT,"
        " MemRegDate TEXT, MemLastDate TEXT, MemIsCard TEXT NOT NULL DEFAULT '0', MemTypeID TEXT)"),
    QStringLiteral(
        "CREATE TABLE Statement ("
        " StmID TEXT NOT NULL PRIMARY KEY, StmDate TEXT NOT NULL, StmCustID TEXT NOT NULL DEFAULT '',"
        " StmCustName TEXT NOT NULL DEFAULT '', StmComID TEXT NOT NULL, StmTimeIn TEXT, StmTimeOut TEXT,"
        " StmTimeUse INTEGER NOT NULL DEFAULT 0, StmAmt NUMERIC NOT NULL DEFAULT 0,"
        " StmDiscAmt NUMERIC NOT NULL DEFAULT 0, StmNetAmt NUMERIC NOT NULL DEFAULT 0)"),
    QStringLiteral(
        "CREATE TABLE StatementDelete ("
        " StmID TEXT NOT NULL PRIMARY KEY, StmDate TEXT NOT NULL, StmCustID TEXT NOT NULL DEFAULT '',"
        " StmCustName TEXT NOT NULL DEFAULT '', StmComID TEXT NOT NULL, StmTimeIn TEXT, StmTimeOut TEXT,"
        " StmTimeUse INTEGER NOT NULL DEFAULT 0, StmAmt NUMERIC NOT NULL DEFAULT 0, StmResn TEXT)"),
    QStringLiteral("CREATE INDEX StatementByDate ON Statement (StmDate)"),
    QStringLiteral("CREATE INDEX StatementByCustomer ON Statement (StmCustID, StmID)"),
    QStringLiteral("CREATE INDEX StatementDeleteByDate ON StatementDelete (StmDate)"),
    QStringLiteral("CREATE INDEX MemberByName ON Member (MemName)"),
    // The rental listings: the customer column is the code and the name (the name alone for a
    // walk-in), the time-used column the hh.mm text of the minutes.
    QStringLiteral(
        "CREATE VIEW qStmn1 AS SELECT StmID, StmDate, StmTimeIn, StmTimeOut, StmComID,"
        " CASE WHEN StmCustID = '' THEN StmCustName ELSE StmCustID || ' ' || StmCustName END AS StmCust,"
        " CASE WHEN StmTimeUse > 0 THEN printf('%02d.%02d', (StmTimeUse / 60) % 100, StmTimeUse % 60)"
        " ELSE '' END AS StmTime,"
        " StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt, StmCustID, StmCustName FROM Statement"),
    QStringLiteral(
        "CREATE VIEW qStmnDel AS SELECT StmID, StmDate, StmTimeIn, StmTimeOut, StmComID,"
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

// Amounts kept in the day sums as whole ten-thousandths of a baht, so that adding and taking away
// rows never drifts from the sum over the rows themselves.
QString units(const QString& value)
{
    return QStringLiteral("Cast(round(%1 * 10000) As Integer)").arg(value);
}

// `row` (new or old) taken into the day sums, or taken out of them.
QString addToDay(const QString& row)
{
    return QStringLiteral(
               "Insert Into StatementDay (StmDate, StmCount, MaxOfStmTimeOut, SumOfStmAmt, SumOfStmDiscAmt,"
               " SumOfStmNetAmt) Values (%1.StmDate, 1, %1.StmTimeOut, %2, %3, %4)"
               " On Conflict (StmDate) Do Update Set StmCount = StmCount + 1,"
               " MaxOfStmTimeOut = Case When MaxOfStmTimeOut Is Null Or excluded.MaxOfStmTimeOut > "
               "MaxOfStmTimeOut"
               " Then excluded.MaxOfStmTimeOut Else MaxOfStmTimeOut End,"
               " SumOfStmAmt = SumOfStmAmt + excluded.SumOfStmAmt,"
               " SumOfStmDiscAmt = SumOfStmDiscAmt + excluded.SumOfStmDiscAmt,"
               " SumOfStmNetAmt = SumOfStmNetAmt + excluded.SumOfStmNetAmt;")
        .arg(row, units(row + QStringLiteral(".StmAmt")), units(row + QStringLiteral(".StmDiscAmt")),
             units(row + QStringLiteral(".StmNetAmt")));
}

QString takeFromDay(const QString& row)
{
    // The latest check-out is read again only when the row taken away may have been it.
    return QStringLiteral("Update StatementDay Set StmCount = StmCount - 1,"
                          " MaxOfStmTimeOut = Case When %1.StmTimeOut < MaxOfStmTimeOut Then MaxOfStmTimeOut"
                          " Else (Select Max(StmTimeOut) From Statement Where StmDate = %1.StmDate) End,"
                          " SumOfStmAmt = SumOfStmAmt - %2, SumOfStmDiscAmt = SumOfStmDiscAmt - %3,"
                          " SumOfStmNetAmt = SumOfStmNetAmt - %4 Where StmDate = %1.StmDate;"
                          " Delete From StatementDay Where StmDate = %1.StmDate And StmCount <= 0;")
        .arg(row, units(row + QStringLiteral(".StmAmt")), units(row + QStringLiteral(".StmDiscAmt")),
             units(row + QStringLiteral(".StmNetAmt")));
}

// Version 2 adds, without touching what version 1 delivers:
// - StatementDay, the income summary's day lines, kept by triggers on Statement so that every
//   writer, the purge and the full reset included, keeps it in step;
// - (a trigram index of the member names, MemberNameSearch, that version 4 replaces: a file still
//   at version 2 or 3 has it, a file made or brought up since never does);
// - the index that serves the member list in the order of its codes, the one that finds a day's
//   latest check-out, and the two that give the rental listings of a long range in their order.
QStringList version2()
{
    return {
        QStringLiteral(
            "CREATE TABLE StatementDay (StmDate TEXT NOT NULL PRIMARY KEY, StmCount INTEGER NOT NULL,"
            " MaxOfStmTimeOut TEXT, SumOfStmAmt INTEGER NOT NULL, SumOfStmDiscAmt INTEGER NOT NULL,"
            " SumOfStmNetAmt INTEGER NOT NULL) WITHOUT ROWID"),
        QStringLiteral("CREATE INDEX StatementByDateTimeOut ON Statement (StmDate, StmTimeOut)"),
        QStringLiteral("CREATE INDEX StatementByTimeIn ON Statement (StmTimeIn, StmID, StmDate)"),
        QStringLiteral("CREATE INDEX StatementByTimeOut ON Statement (StmTimeOut, StmID, StmDate)"),
        QStringLiteral("CREATE TRIGGER StatementDayInsert AFTER INSERT ON Statement BEGIN ") +
            addToDay(QStringLiteral("new")) + QStringLiteral(" END"),
        QStringLiteral("CREATE TRIGGER StatementDayDelete AFTER DELETE ON Statement BEGIN ") +
            takeFromDay(QStringLiteral("old")) + QStringLiteral(" END"),
        QStringLiteral("CREATE TRIGGER StatementDayUpdate AFTER UPDATE OF StmDate, StmTimeOut, StmAmt, "
                       "StmDiscAmt, StmNetAmt"
                       " ON Statement BEGIN ") +
            takeFromDay(QStringLiteral("old")) + QLatin1Char(' ') + addToDay(QStringLiteral("new")) +
            QStringLiteral(" END"),
        QStringLiteral(
            "INSERT INTO StatementDay (StmDate, StmCount, MaxOfStmTimeOut, SumOfStmAmt, SumOfStmDiscAmt,"
            " SumOfStmNetAmt) SELECT StmDate, Count(*), Max(StmTimeOut), Sum(%1), Sum(%2), Sum(%3)"
            " FROM Statement GROUP BY StmDate")
            .arg(units(QStringLiteral("StmAmt")), units(QStringLiteral("StmDiscAmt")),
                 units(QStringLiteral("StmNetAmt"))),

        QStringLiteral("CREATE INDEX MemberByCode ON Member (MemIsCard,") + Schema::MemberCodeOrder +
            QStringLiteral(")"),
    };
}

// Version 4 puts the members in Thai dictionary order for the name search:
// - MemberNameOrder, each member's collation key (made by the program: SQLite has no Thai
//   collator) and a rank whose integer order is the order of the keys;
// - MemberNameIndex, the trigram index of the names keyed by that rank, so that its hits come out
//   in name order; it takes the place of MemberNameSearch, keyed by Member's rowid;
// - triggers on Member that give a new or renamed member a place-holder rank below every real
//   one, whoever writes it, until the program gives it its place.
QString waitingRank()
{
    return QStringLiteral("(SELECT min(0, coalesce(min(NameRank), 0)) - 1 FROM MemberNameOrder)");
}

QStringList version4()
{
    return {
        QStringLiteral("DROP TRIGGER IF EXISTS MemberNameSearchInsert"),
        QStringLiteral("DROP TRIGGER IF EXISTS MemberNameSearchDelete"),
        QStringLiteral("DROP TRIGGER IF EXISTS MemberNameSearchUpdate"),
        QStringLiteral("DROP TABLE IF EXISTS MemberNameSearch"),
        QStringLiteral(
            "CREATE TABLE MemberNameOrder (NameRank INTEGER PRIMARY KEY, MemID TEXT NOT NULL UNIQUE,"
            " MemName TEXT NOT NULL, NameKey BLOB)"),
        QStringLiteral("CREATE INDEX MemberNameOrderByKey ON MemberNameOrder (NameKey)"),
        QStringLiteral("CREATE VIRTUAL TABLE MemberNameIndex USING fts5(MemName, content='MemberNameOrder',"
                       " content_rowid='NameRank', tokenize='trigram')"),
        QStringLiteral(
            "CREATE TRIGGER MemberNameOrderInsert AFTER INSERT ON Member BEGIN"
            " INSERT INTO MemberNameOrder (NameRank, MemID, MemName) VALUES (%1, new.MemID, new.MemName);"
            " INSERT INTO MemberNameIndex (rowid, MemName) SELECT NameRank, MemName FROM MemberNameOrder"
            " WHERE MemID = new.MemID; END")
            .arg(waitingRank()),
        QStringLiteral("CREATE TRIGGER MemberNameOrderDelete AFTER DELETE ON Member BEGIN"
                       " INSERT INTO MemberNameIndex (MemberNameIndex, rowid, MemName) SELECT 'delete', "
                       "NameRank, MemName"
                       " FROM MemberNameOrder WHERE MemID = old.MemID;"
                       " DELETE FROM MemberNameOrder WHERE MemID = old.MemID; END"),
        QStringLiteral(
            "CREATE TRIGGER MemberNameOrderUpdate AFTER UPDATE OF MemID, MemName ON Member"
            " WHEN new.MemID IS NOT old.MemID OR new.MemName IS NOT old.MemName BEGIN"
            " INSERT INTO MemberNameIndex (MemberNameIndex, rowid, MemName) SELECT 'delete', NameRank, "
            "MemName"
            " FROM MemberNameOrder WHERE MemID = old.MemID;"
            " UPDATE MemberNameOrder SET NameRank = %1, MemID = new.MemID, MemName = new.MemName, NameKey = "
            "NULL"
            " WHERE MemID = old.MemID;"
            " INSERT INTO MemberNameIndex (rowid, MemName) SELECT NameRank, MemName FROM MemberNameOrder"
            " WHERE MemID = new.MemID; END")
            .arg(waitingRank()),
        // Every member waits for its place until the program first looks at the order.
        QStringLiteral("INSERT INTO MemberNameOrder (NameRank, MemID, MemName) SELECT -row_number() OVER "
                       "(ORDER BY rowid),"
                       " MemID, MemName FROM Member"),
        QStringLiteral("INSERT INTO MemberNameIndex (MemberNameIndex) VALUES ('rebuild')"),
    };
}

// The hour of a check-out moment (0 to 23; 0 when there is none).
QString hourOf(const QString& moment)
{
    return QStringLiteral("Coalesce(Cast(substr(%1, 12, 2) As Integer), 0)").arg(moment);
}

QString addToSums(const QString& row)
{
    return QStringLiteral("Insert Into StatementHour (StmDate, StmHour, StmCount, SumOfStmNetAmt) Values "
                          "(%1.StmDate, %2, 1, %3)"
                          " On Conflict (StmDate, StmHour) Do Update Set StmCount = StmCount + 1,"
                          " SumOfStmNetAmt = SumOfStmNetAmt + excluded.SumOfStmNetAmt;"
                          " Insert Into StatementStation (StmDate, StmComID, StmCount, SumOfStmTimeUse)"
                          " Values (%1.StmDate, %1.StmComID, 1, %1.StmTimeUse)"
                          " On Conflict (StmDate, StmComID) Do Update Set StmCount = StmCount + 1,"
                          " SumOfStmTimeUse = SumOfStmTimeUse + excluded.SumOfStmTimeUse;")
        .arg(row, hourOf(row + QStringLiteral(".StmTimeOut")), units(row + QStringLiteral(".StmNetAmt")));
}

QString takeFromSums(const QString& row)
{
    return QStringLiteral(
               "Update StatementHour Set StmCount = StmCount - 1, SumOfStmNetAmt = SumOfStmNetAmt - %3"
               " Where StmDate = %1.StmDate And StmHour = %2;"
               " Delete From StatementHour Where StmDate = %1.StmDate And StmHour = %2 And StmCount <= 0;"
               " Update StatementStation Set StmCount = StmCount - 1, SumOfStmTimeUse = SumOfStmTimeUse - "
               "%1.StmTimeUse"
               " Where StmDate = %1.StmDate And StmComID = %1.StmComID;"
               " Delete From StatementStation Where StmDate = %1.StmDate And StmComID = %1.StmComID And "
               "StmCount <= 0;")
        .arg(row, hourOf(row + QStringLiteral(".StmTimeOut")), units(row + QStringLiteral(".StmNetAmt")));
}

// Version 5 adds, beside the statements and without changing them:
// - StatementPayment, how each paid rental was paid ('C' cash, 'P' PromptPay); a statement without
//   a row was paid in cash, as every one written before this version was. Removing a statement
//   (cancel of a payment, yearly purge, full reset) removes its row.
// - StatementHour and StatementStation, the charts' sums by hour of check-out and by station for each
//   day, kept by triggers on Statement as the day sums are;
// - CashUp, the shift's cash-ups: the totals as counted at the moment, the cash in the drawer and
//   the difference. The shift is told by statement numbers (those above the last cash-up's), not by
//   moments, so that two cash-ups in one second or a clock set back split nothing twice.
QStringList version5()
{
    return {
        QStringLiteral("CREATE TABLE StatementPayment (StmID TEXT NOT NULL PRIMARY KEY, PayMethod TEXT NOT "
                       "NULL DEFAULT 'C')"
                       " WITHOUT ROWID"),
        QStringLiteral("CREATE TRIGGER StatementPaymentDelete AFTER DELETE ON Statement BEGIN"
                       " DELETE FROM StatementPayment WHERE StmID = old.StmID; END"),
        QStringLiteral(
            "CREATE TABLE CashUp (CupID INTEGER PRIMARY KEY AUTOINCREMENT, CupTime TEXT NOT NULL,"
            " CupFromTime TEXT, CupLastStmID TEXT NOT NULL DEFAULT '', CupLastDelID TEXT NOT NULL DEFAULT '',"
            " CupCount INTEGER NOT NULL DEFAULT 0, CupAmt NUMERIC NOT NULL DEFAULT 0,"
            " CupDiscAmt NUMERIC NOT NULL DEFAULT 0, CupNetAmt NUMERIC NOT NULL DEFAULT 0,"
            " CupCashCount INTEGER NOT NULL DEFAULT 0, CupCashAmt NUMERIC NOT NULL DEFAULT 0,"
            " CupCashDiscAmt NUMERIC NOT NULL DEFAULT 0, CupCashNetAmt NUMERIC NOT NULL DEFAULT 0,"
            " CupQrCount INTEGER NOT NULL DEFAULT 0, CupQrAmt NUMERIC NOT NULL DEFAULT 0,"
            " CupQrDiscAmt NUMERIC NOT NULL DEFAULT 0, CupQrNetAmt NUMERIC NOT NULL DEFAULT 0,"
            " CupDelCount INTEGER NOT NULL DEFAULT 0, CupDelAmt NUMERIC NOT NULL DEFAULT 0,"
            " CupDiscCount INTEGER NOT NULL DEFAULT 0, CupExpectedCash NUMERIC NOT NULL DEFAULT 0,"
            " CupCounted NUMERIC NOT NULL DEFAULT 0, CupDiffAmt NUMERIC NOT NULL DEFAULT 0, CupNote TEXT NOT "
            "NULL DEFAULT '')"),
        QStringLiteral("CREATE INDEX CashUpByTime ON CashUp (CupTime, CupID)"),
        QStringLiteral("CREATE TABLE StatementHour (StmDate TEXT NOT NULL, StmHour INTEGER NOT NULL, "
                       "StmCount INTEGER NOT NULL,"
                       " SumOfStmNetAmt INTEGER NOT NULL, PRIMARY KEY (StmDate, StmHour)) WITHOUT ROWID"),
        QStringLiteral("CREATE TABLE StatementStation (StmDate TEXT NOT NULL, StmComID TEXT NOT NULL, "
                       "StmCount INTEGER NOT NULL,"
                       " SumOfStmTimeUse INTEGER NOT NULL, PRIMARY KEY (StmDate, StmComID)) WITHOUT ROWID"),
        QStringLiteral("CREATE TRIGGER StatementSumsInsert AFTER INSERT ON Statement BEGIN ") +
            addToSums(QStringLiteral("new")) + QStringLiteral(" END"),
        QStringLiteral("CREATE TRIGGER StatementSumsDelete AFTER DELETE ON Statement BEGIN ") +
            takeFromSums(QStringLiteral("old")) + QStringLiteral(" END"),
        QStringLiteral("CREATE TRIGGER StatementSumsUpdate AFTER UPDATE OF StmDate, StmTimeOut, StmNetAmt, "
                       "StmComID, StmTimeUse"
                       " ON Statement BEGIN ") +
            takeFromSums(QStringLiteral("old")) + QLatin1Char(' ') + addToSums(QStringLiteral("new")) +
            QStringLiteral(" END"),
        QStringLiteral("INSERT INTO StatementHour (StmDate, StmHour, StmCount, SumOfStmNetAmt) SELECT "
                       "StmDate, %1, Count(*), Sum(%2)"
                       " FROM Statement GROUP BY 1, 2")
            .arg(hourOf(QStringLiteral("StmTimeOut")), units(QStringLiteral("StmNetAmt"))),
        QStringLiteral("INSERT INTO StatementStation (StmDate, StmComID, StmCount, SumOfStmTimeUse) SELECT "
                       "StmDate, StmComID,"
                       " Count(*), Sum(StmTimeUse) FROM Statement GROUP BY 1, 2"),
    };
}

// Version 6 adds MemberNameGram, the pieces of one and two characters of each placed member's name
// keyed by piece and rank, for the texts too short for the trigram index: a piece's entries come out
// in name order. The program writes a name's pieces when it gives the name its rank; triggers take
// them away whenever that rank or name changes or the member goes, whoever writes, the full reset
// included. They take every piece of the old name, each found by its key, so no second index by
// rank is needed.
QStringList version6()
{
    return {
        QStringLiteral("CREATE TABLE MemberNameGram (Gram TEXT NOT NULL, NameRank INTEGER NOT NULL,"
                       " PRIMARY KEY (Gram, NameRank)) WITHOUT ROWID"),
        QStringLiteral("CREATE TRIGGER MemberNameGramDelete AFTER DELETE ON MemberNameOrder"
                       " WHEN old.NameRank > 0 BEGIN ") +
            Schema::takeMemberNameGramsOf(QStringLiteral("old")) + QStringLiteral(" END"),
        QStringLiteral(
            "CREATE TRIGGER MemberNameGramUpdate AFTER UPDATE OF NameRank, MemName ON MemberNameOrder"
            " WHEN old.NameRank > 0 BEGIN ") +
            Schema::takeMemberNameGramsOf(QStringLiteral("old")) + QStringLiteral(" END"),
        Schema::FillMemberNameGrams,
    };
}

} // namespace

const QStringList Schema::Version8 = {
    QStringLiteral(
        "CREATE TABLE Account (AccName TEXT NOT NULL PRIMARY KEY, AccHash TEXT NOT NULL,"
        " AccRole TEXT NOT NULL CHECK (AccRole IN ('O', 'S')), AccFailCount INTEGER NOT NULL DEFAULT 0,"
        " AccLockedUntil TEXT NOT NULL DEFAULT '')"),
    QStringLiteral("CREATE TABLE AccountSetup (AcsDiscLimit NUMERIC NOT NULL, AcsDiscPercent INTEGER NOT "
                   "NULL DEFAULT 0)"),
};

namespace {

const QString KeepLogUpdate =
    QStringLiteral("CREATE TRIGGER AuditLogKeepUpdate BEFORE UPDATE ON AuditLog BEGIN"
                   " SELECT RAISE(ABORT, 'AuditLog rows are never changed'); END");

} // namespace

const QStringList Schema::Version9 = {
    QStringLiteral(
        "CREATE TABLE AuditLog (LogID INTEGER PRIMARY KEY AUTOINCREMENT, LogTime TEXT NOT NULL,"
        " LogOperator TEXT NOT NULL DEFAULT '', LogAction TEXT NOT NULL, LogComID TEXT NOT NULL DEFAULT '',"
        " LogStmID TEXT NOT NULL DEFAULT '', LogBefore TEXT NOT NULL DEFAULT '',"
        " LogAfter TEXT NOT NULL DEFAULT '')"),
    QStringLiteral("CREATE INDEX AuditLogByTime ON AuditLog (LogTime, LogID)"),
    KeepLogUpdate,
    QStringLiteral("CREATE TRIGGER AuditLogKeepDelete BEFORE DELETE ON AuditLog BEGIN"
                   " SELECT RAISE(ABORT, 'AuditLog rows are never deleted'); END"),
    QStringLiteral("ALTER TABLE StatementPayment ADD COLUMN PayOperator TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("ALTER TABLE CashUp ADD COLUMN CupOperator TEXT NOT NULL DEFAULT ''"),
};

namespace {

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

bool hasTables(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next())
        throw DatabaseError(query.lastError().text());
    return query.value(0).toInt() > 0;
}

void applyMigrations(QSqlDatabase& db, int from)
{
    run(db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (from < 1) {
            for (const QString& statement : Version1)
                run(db, statement);
        }
        if (from < 2) {
            for (const QString& statement : version2())
                run(db, statement);
        }
        // Later versions add their steps here, each guarded by `from < N`.
        if (from < 3) {
            for (const QString& statement : Version3)
                run(db, statement);
        }
        if (from < 4) {
            for (const QString& statement : version4())
                run(db, statement);
        }
        if (from < 5) {
            for (const QString& statement : version5())
                run(db, statement);
        }
        if (from < 6) {
            for (const QString& statement : version6())
                run(db, statement);
        }
        if (from < 7) {
            for (const QString& statement : Schema::Version7)
                run(db, statement);
        }
        if (from < 8) {
            for (const QString& statement : Schema::Version8)
                run(db, statement);
        }
        if (from < 9) {
            for (const QString& statement : Schema::Version9)
                run(db, statement);
        }
        if (from < 10) {
            for (const QString& statement : Schema::Version10)
                run(db, statement);
        }
        if (from < 11) {
            for (const QString& statement : Schema::Version11)
                run(db, statement);
        }
        if (from < 12) {
            // The guard steps aside only inside this transaction, for the rows' first links.
            run(db, Schema::AddLogHash);
            run(db, Schema::AddLogStated);
            run(db, QStringLiteral("DROP TRIGGER AuditLogKeepUpdate"));
            LogChain::chainUnchained(db);
            run(db, KeepLogUpdate);
            run(db, Schema::IndexLogByStatement);
        }
        run(db, QStringLiteral("PRAGMA user_version = %1").arg(Schema::CurrentVersion));
        run(db, QStringLiteral("COMMIT"));
    } catch (...) {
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
    if (version > CurrentVersion)
        throw DataMessages::error(DatabaseFault::NewerVersion, path, QString(), QString::number(version));
    if (version == 0)
        throw DataMessages::error(DatabaseFault::NotADatabase, path);
    applyMigrations(db, version);
}

void Schema::createDeliveredDatabase(const QString& path)
{
    if (QFileInfo::exists(path))
        throw DatabaseError(DataMessages::fileExists(path));
    // SQLite takes an empty file as a new database; made here, it is the owner's alone from the
    // start, and its journal files get its mode.
    if (!PrivateFiles::createEmpty(path)) {
        if (errno == EEXIST)
            throw DatabaseError(DataMessages::fileExists(path));
        throw DatabaseError(DataMessages::cannotCreate(path, qt_error_string(errno)));
    }
    const QString name =
        QStringLiteral("brimvale-create-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        try {
            if (!db.open())
                throw DatabaseError(DataMessages::cannotCreate(path, db.lastError().text()));
            if (hasTables(db))
                throw DatabaseError(DataMessages::fileExists(path));
            run(db, QStringLiteral("PRAGMA journal_mode = WAL"));
            applyMigrations(db, 0);
            run(db, QStringLiteral("BEGIN IMMEDIATE"));
            deliverRows(db);
            run(db, QStringLiteral("COMMIT"));
        } catch (...) {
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
    QSqlDatabase::removeDatabase(name);
}

void Schema::deliverRows(QSqlDatabase& db)
{
    QSqlQuery station(db);
    station.prepare(
        QStringLiteral("INSERT INTO Computer (ComID, ComRecSts, ComTimeLock) VALUES (?, '0', 0)"));
    for (int i = 1; i <= Stations::MaxCount; ++i) {
        station.addBindValue(Stations::number(i));
        if (!station.exec())
            throw DatabaseError(station.lastError().text());
    }
    QSqlQuery type(db);
    type.prepare(QStringLiteral("INSERT INTO MemberType (MemTypeID, MemTypeDesc, MemRentAmt, MemMinRentAmt)"
                                " VALUES ('00', ?, 20, 0)"));
    type.addBindValue(QStringLiteral("ทั่วไป"));
    if (!type.exec())
        throw DatabaseError(type.lastError().text());
}

QString Schema::takeMemberNameGramsOf(const QString& row)
{
    return QStringLiteral(
               "DELETE FROM MemberNameGram WHERE NameRank = %1.NameRank AND Gram IN ("
               "WITH RECURSIVE Piece (Position) AS (SELECT 1 UNION ALL SELECT Position + 1 FROM Piece"
               " WHERE Position < length(%1.MemName))"
               " SELECT substr(lower(%1.MemName), Position, 1) FROM Piece"
               " UNION SELECT substr(lower(%1.MemName), Position, 2) FROM Piece);")
        .arg(row);
}
