/*
 * Compares a PostgreSQL database built by SchemaPostgres::create with the SQLite file built by
 * Schema::createDeliveredDatabase, covering shape, contents after the same writes, member-code
 * order, index use, refusal to build over tables, and rollback of a failed build. initTestCase
 * keeps one maintenance connection open to the database named by the environment for the whole
 * run. init picks a fresh database name for each test or data row, and the helpers create that
 * database and the file under fixed connection names. cleanup closes those connections, deletes
 * the file, and drops the database through the maintenance connection. Rows from both engines are
 * turned into text by rowsOf and shown, so they can be compared as string lists.
 */
#include "store/databaseerror.h"
#include "store/datamessages.h"
#include "store/schema.h"
#include "store/schemapostgres.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

// The PostgreSQL schema against the SQLite file it stands for: the same statements on both give
// the same rows. Needs a server: BRIMVALE_TEST_POSTGRES names a database where a test may create
// and drop others.
namespace {

// Fixed connection names: cleanup removes the file and server connections after each test, while
// the maintenance connection stays open for the whole run because cleanup needs it to drop the
// test database.
const QString FileConnection = QStringLiteral("file");
const QString ServerConnection = QStringLiteral("server");
const QString MaintenanceConnection = QStringLiteral("maintenance");

// libpq's key=value words for the server's address, with another database when `database` is
// given. QPSQL hands its connect options to libpq as they are but quotes a database name, so an
// address (a URI or several words) can't go in whole.
QString connectOptions(const QString& server, const QString& database = QString())
{
    QStringList words;
    QString ownDatabase;
    if (server.startsWith(QLatin1String("postgresql://")) ||
        server.startsWith(QLatin1String("postgres://"))) {
        const QUrl url(server);
        if (!url.host().isEmpty())
            words += QStringLiteral("host=") + url.host();
        // QUrl::port gives -1 when the URI names no port, so the word is left out and libpq uses
        // its default.
        if (url.port() > 0)
            words += QStringLiteral("port=") + QString::number(url.port());
        if (!url.userName().isEmpty())
            words += QStringLiteral("user=") + url.userName();
        ownDatabase = url.path().mid(1);
        for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            words += key + QLatin1Char('=') + value;
    } else {
        // Anything else is taken as libpq key=value words separated by spaces.
        words = server.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    if (!database.isEmpty())
        ownDatabase = database;
    if (!ownDatabase.isEmpty()) {
        // Any dbname word from the address is dropped so that only the chosen database is named,
        // e.g. "host=h dbname=postgres" with database "x" gives host=h;dbname=x.
        words.removeIf([](const QString& word) { return word.startsWith(QLatin1String("dbname=")); });
        words += QStringLiteral("dbname=") + ownDatabase;
    }
    // QPSQL expects its connect options separated by semicolons.
    return words.join(QLatin1Char(';'));
}

// A value as both engines should give it: numbers by their value whatever type carries them, texts
// as texts (a number in a text column shows), blobs as hex.
QString shown(const QVariant& value)
{
    // Null is checked before the type, so a null of any type shows as NULL rather than 0 or an
    // empty text.
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        // Every numeric type goes through double with four places, so Int 25 from one engine and
        // Double 25.0 from the other both show 25.0000, and 12.3456 shows 12.3456, as the Payments
        // amounts need.
        return QString::number(value.toDouble(), 'f', 4);
    case QMetaType::QByteArray:
        // Bytes show as x followed by lower-case hex, e.g. bytes 01 AB give x01ab.
        return QStringLiteral("x") + QString::fromLatin1(value.toByteArray().toHex());
    default:
        // Quoting keeps a text '25' apart from the number 25.0000.
        return QLatin1Char('\'') + value.toString() + QLatin1Char('\'');
    }
}

// Every row of `sql`, each as "column=value" pairs, column names in lower case (PostgreSQL folds
// them); the server's extra rowid column is left out.
QStringList rowsOf(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        // qFail marks the test failed but does not leave the calling test function, so the caller
        // goes on with an empty list.
        QTest::qFail(qPrintable(sql + QStringLiteral(": ") + query.lastError().text()), __FILE__, __LINE__);
        return {};
    }
    QStringList rows;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QStringList fields;
        for (int i = 0; i < record.count(); ++i) {
            // The rowid column is matched by name in any case, so the server's extra column is
            // skipped wherever it stands.
            if (record.fieldName(i).compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0)
                fields += record.fieldName(i).toLower() + QLatin1Char('=') + shown(query.value(i));
        }
        // Rows keep the order the query gives, so a probe needs an Order By to compare the same
        // way on both engines.
        rows += fields.join(QStringLiteral(", "));
    }
    return rows;
}

// Runs a statement whose result is not read; a failure is recorded with the statement and the
// driver's error, and the test goes on.
void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        QTest::qFail(qPrintable(sql + QStringLiteral(": ") + query.lastError().text()), __FILE__, __LINE__);
}

// The first column of every row as text; after a failed statement, next() finds no row and the
// list comes back empty.
QStringList texts(QSqlDatabase& db, const QString& sql)
{
    QStringList values;
    QSqlQuery query(db);
    if (!query.exec(sql))
        QTest::qFail(qPrintable(sql + QStringLiteral(": ") + query.lastError().text()), __FILE__, __LINE__);
    while (query.next())
        values += query.value(0).toString();
    return values;
}

// Two days of payments: members and walk-ins, every hour class, times used around the hour and
// past 99 hours, amounts with four places, one paid by PromptPay; and two cancellations.
// clang-format off
const QStringList Payments = {
    QStringLiteral("Insert Into Statement (StmID, StmDate, StmCustID, StmCustName, StmComID, StmTimeIn, StmTimeOut,"
                   " StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt) Values"
                   " ('20260000001', '20260310', '', 'walk-in', '01', '2026-03-10 08:00:00', '2026-03-10 09:05:00', 65, 25, 0, 25),"
                   " ('20260000002', '20260310', '00007', 'สมชาย ใจดี', '02', '2026-03-10 00:10:00', '2026-03-10 00:11:00', 1, 10, 0, 10),"
                   " ('20260000003', '20260310', '00008', 'Anna', '01', '2026-03-10 22:00:00', '2026-03-10 23:59:00', 119, 40.5, 0.25, 40.25),"
                   " ('20260000004', '20260310', '', 'x', '03', '2026-03-10 12:00:00', '2026-03-10 12:59:00', 59, 12.3456, 2.0001, 10.3455),"
                   " ('20260000005', '20260311', '00007', 'สมชาย ใจดี', '02', '2026-03-07 10:00:00', '2026-03-11 14:00:00', 6000, 2000, 100, 1900),"
                   " ('20260000008', '20260312', '00009', 'Long', '05', '2026-03-08 00:00:00', '2026-03-12 04:01:00', 6061, 0.0001, 0, 0.0001)"),
    // Two more paid one at a time into a day that has sums already, as the counter writes them.
    QStringLiteral("Insert Into Statement (StmID, StmDate, StmCustID, StmCustName, StmComID, StmTimeIn, StmTimeOut,"
                   " StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt) Values"
                   " ('20260000006', '20260311', '', 'y', '02', '2026-03-11 13:00:00', '2026-03-11 14:00:00', 60, 20, 0, 20)"),
    QStringLiteral("Insert Into Statement (StmID, StmDate, StmCustID, StmCustName, StmComID, StmTimeIn, StmTimeOut,"
                   " StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt) Values"
                   " ('20260000007', '20260311', '', 'z', '04', '2026-03-11 14:00:00', '2026-03-11 14:00:00', 0, 0, 0, 0)"),
    QStringLiteral("Insert Into StatementPayment (StmID, PayMethod) Values ('20260000003', 'P'), ('20260000005', 'C')"),
    QStringLiteral("Insert Into StatementDelete (StmID, StmDate, StmCustID, StmCustName, StmComID, StmTimeIn, StmTimeOut,"
                   " StmTimeUse, StmAmt, StmResn) Values"
                   " ('20260000001', '20260310', '00007', 'สมชาย ใจดี', '07', '2026-03-10 10:00:00', '2026-03-10 10:30:00', 30, 10, '***'),"
                   " ('20260000002', '20260311', '', 'walk-in', '08', '2026-03-11 10:00:00', '2026-03-11 10:00:00', 0, 0, '***')"),
    QStringLiteral("Update Computer Set CustID = '00007', CustName = 'สมชาย ใจดี', ComChkIn = '2026-03-12 09:00:00',"
                   " ComRecSts = '1', ComTimeLock = 90 Where ComID = '12'"),
};

// Three members in one statement, then 00009 alone without phone or type. C100 is the only card
// member (MemIsCard '1'), so the full reset row keeps it.
const QStringList Members = {
    QStringLiteral("Insert Into Member (MemID, MemName, MemTel, MemIsCard, MemTypeID) Values"
                   " ('00007', 'สมชาย ใจดี', '081', '0', '00'), ('00008', 'Anna', Null, '0', '00'),"
                   " ('C100', 'การ์ด หนึ่ง', '', '1', '00')"),
    QStringLiteral("Insert Into Member (MemID, MemName, MemIsCard) Values ('00009', 'Long', '0')"),
};
// clang-format on

QStringList operator+(const QStringList& list, const QString& statement)
{
    // Each + copies the list and appends, so a data row can chain several statements after
    // Payments or Members.
    QStringList joined = list;
    joined += statement;
    return joined;
}

} // namespace

// Each test builds its own file and server database through the private helpers, runs statements
// on one or both, and compares what the two engines report.
class TestSchemaPostgres : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs initTestCase once, then init and cleanup around every test function and every
    // data row, so each row gets its own database name.
    void initTestCase();
    void init();
    void cleanup();
    void sameTablesAsTheFile();
    void sameRowsAsTheFile_data();
    void sameRowsAsTheFile();
    void memberListInTheFileOrder();
    void indexesServeTheirStatements_data();
    void indexesServeTheirStatements();
    void refusesADatabaseWithTables_data();
    void refusesADatabaseWithTables();
    void failedCreateLeavesNothing();

private:
    // The database, the file and the connection names are fixed per test, so each test calls at
    // most one server helper and deliveredFile at most once.
    QSqlDatabase emptyServerDatabase();
    QSqlDatabase deliveredServerDatabase();
    QSqlDatabase deliveredFile();

    // The raw value of BRIMVALE_TEST_POSTGRES: a postgres URI or libpq key=value words.
    QString m_server;
    QString m_database; // made by the running test, dropped after it
    // Holds shop.db; cleanup deletes the file after each test so the next one builds it anew.
    QTemporaryDir m_dir;
};

void TestSchemaPostgres::initTestCase()
{
    m_server = qEnvironmentVariable("BRIMVALE_TEST_POSTGRES");
    // A skip in initTestCase skips every test in the class.
    if (m_server.isEmpty())
        QSKIP("BRIMVALE_TEST_POSTGRES is not set: no PostgreSQL server to test against");
    QVERIFY(QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")));
    // Creating and dropping databases goes through a separate connection, because PostgreSQL will
    // not drop the database a session is connected to.
    QSqlDatabase maintenance = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), MaintenanceConnection);
    maintenance.setConnectOptions(connectOptions(m_server));
    QVERIFY2(maintenance.open(), qPrintable(maintenance.lastError().text()));
}

void TestSchemaPostgres::init()
{
    // Id128 gives 32 lower-case hex digits without braces or dashes; the first 12 make a name such
    // as brimvale_schema_3f2a9c0b1d4e that needs no quoting and is already in the case the server
    // folds to.
    m_database = QStringLiteral("brimvale_schema_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

void TestSchemaPostgres::cleanup()
{
    // Both connections are closed and removed before the drop, so no session of this test holds
    // the database.
    for (const QString& name : {FileConnection, ServerConnection}) {
        if (QSqlDatabase::contains(name)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
    // The -wal and -shm companions are removed as well, and removing a file that does not exist
    // does nothing.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(m_dir.filePath(QStringLiteral("shop.db") + suffix));
    QSqlDatabase maintenance = QSqlDatabase::database(MaintenanceConnection);
    // IF EXISTS lets tests that never created the database pass cleanup, and FORCE ends any
    // session still connected.
    exec(maintenance, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
}

QSqlDatabase TestSchemaPostgres::emptyServerDatabase()
{
    QSqlDatabase maintenance = QSqlDatabase::database(MaintenanceConnection);
    // The name is unquoted, so the server folds it to lower case, which m_database already is.
    exec(maintenance, QStringLiteral("CREATE DATABASE %1").arg(m_database));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), ServerConnection);
    db.setConnectOptions(connectOptions(m_server, m_database));
    // On failure, the unopened handle is still returned after the failure is recorded.
    if (!db.open())
        QTest::qFail(qPrintable(db.lastError().text()), __FILE__, __LINE__);
    return db;
}

QSqlDatabase TestSchemaPostgres::deliveredServerDatabase()
{
    QSqlDatabase db = emptyServerDatabase();
    // create throws DatabaseError when it fails, as the refusal tests below catch.
    SchemaPostgres::create(db);
    return db;
}

QSqlDatabase TestSchemaPostgres::deliveredFile()
{
    const QString path = m_dir.filePath(QStringLiteral("shop.db"));
    // The file is written at the path before QSQLITE opens it.
    Schema::createDeliveredDatabase(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FileConnection);
    db.setDatabaseName(path);
    if (!db.open())
        QTest::qFail(qPrintable(db.lastError().text()), __FILE__, __LINE__);
    return db;
}

// Every table and view of the file with the same columns in the same order and of the same kind,
// the same keys, indexes and triggers; every text compared in byte order; the version recorded.
void TestSchemaPostgres::sameTablesAsTheFile()
{
    QSqlDatabase file = deliveredFile();
    QSqlDatabase server = deliveredServerDatabase();
    QCOMPARE(SchemaPostgres::version(server), Schema::CurrentVersion);

    // SQLite's full-text table (and its shadow tables) is an index on the server.
    const QStringList relations =
        texts(file, QStringLiteral(
                        "Select name From sqlite_master Where type In ('table', 'view')"
                        " And name Not Like 'sqlite%' And name Not Like 'MemberNameIndex%' Order By name"));
    // Makes sure the file's list is not empty of relations, so the comparison that follows has
    // something to test.
    QVERIFY(relations.contains(QStringLiteral("qStmn1")));
    // The file's names are lowered and schemaversion is added because that table exists only on
    // the server; the list is sorted to match the server's ordered result.
    QStringList expectedOnServer;
    for (const QString& name : relations)
        expectedOnServer += name.toLower();
    expectedOnServer += QStringLiteral("schemaversion");
    expectedOnServer.sort();
    QCOMPARE(
        texts(server, QStringLiteral("Select table_name From information_schema.tables Where table_schema ="
                                     " current_schema() Order By table_name")),
        expectedOnServer);

    // Maps each type declared in the file to the server data_type names it may become; a declared
    // type missing from this map fails the test, so a new kind must be added here.
    const QHash<QString, QStringList> kinds = {
        {QStringLiteral("TEXT"), {QStringLiteral("text")}},
        {QStringLiteral("INTEGER"), {QStringLiteral("integer"), QStringLiteral("bigint")}},
        {QStringLiteral("NUMERIC"), {QStringLiteral("numeric")}},
        {QStringLiteral("BLOB"), {QStringLiteral("bytea")}},
        {QString(), {}}, // a computed column of a view: any kind
    };
    for (const QString& name : relations) {
        QSqlQuery fileColumns(file);
        QVERIFY(fileColumns.exec(
            QStringLiteral("Select name, type, pk From pragma_table_info('%1') Order By cid").arg(name)));
        QSqlQuery serverColumns(server);
        QVERIFY(serverColumns.exec(
            QStringLiteral("Select column_name, data_type, collation_name From information_schema.columns"
                           " Where table_schema = current_schema() And table_name = '%1'"
                           " Order By ordinal_position")
                .arg(name.toLower())));
        // Views carry no rowid on the server, so they skip the first-column check and the key
        // check.
        const bool isView =
            texts(file, QStringLiteral("Select type From sqlite_master Where name = '%1'").arg(name)) ==
            QStringList{QStringLiteral("view")};
        if (!isView) {
            // On the server, every table starts with a bigint rowid ahead of the file's columns.
            QVERIFY2(serverColumns.next(), qPrintable(name));
            QCOMPARE(serverColumns.value(0).toString(), QStringLiteral("rowid"));
            QCOMPARE(serverColumns.value(1).toString(), QStringLiteral("bigint"));
        }
        QStringList fileKey;
        while (fileColumns.next()) {
            const QString column = name + QLatin1Char('.') + fileColumns.value(0).toString();
            // The remaining server columns are walked in step with the file's, position by
            // position, so any difference in order, name or count fails.
            QVERIFY2(serverColumns.next(), qPrintable(column + QStringLiteral(" missing")));
            QCOMPARE(serverColumns.value(0).toString(), fileColumns.value(0).toString().toLower());
            const QString fileKind = fileColumns.value(1).toString();
            QVERIFY2(kinds.contains(fileKind), qPrintable(column));
            // A view's computed column declares no type in the file and is accepted as any kind.
            if (!fileKind.isEmpty())
                QVERIFY2(kinds.value(fileKind).contains(serverColumns.value(1).toString()),
                         qPrintable(column + QStringLiteral(" is ") + serverColumns.value(1).toString()));
            // Table text columns must use collation C; view columns are exempt.
            if (serverColumns.value(1).toString() == QLatin1String("text"))
                QVERIFY2(isView || serverColumns.value(2).toString() == QLatin1String("C"),
                         qPrintable(column));
            if (fileColumns.value(2).toInt() > 0)
                fileKey += fileColumns.value(0).toString().toLower();
        }
        QVERIFY2(!serverColumns.next(), qPrintable(name + QStringLiteral(" has more columns")));
        // The server's primary key columns are listed in key order by their place in indkey;
        // '%1'::regclass resolves the unquoted lower-case table name.
        if (!isView)
            QCOMPARE(texts(server,
                           QStringLiteral(
                               "Select a.attname From pg_index i"
                               " Join pg_attribute a On a.attrelid = i.indrelid And a.attnum = Any (i.indkey)"
                               " Where i.indisprimary And i.indrelid = '%1'::regclass"
                               " Order By array_position(i.indkey::int2[], a.attnum)")
                               .arg(name.toLower())),
                     fileKey);
    }

    // Only indexes with SQL are taken, which leaves out SQLite's automatic indexes for keys and
    // unique constraints. The server list is checked for containment only, so its own key indexes
    // do not count against it.
    QStringList indexes;
    for (const QString& name :
         texts(file, QStringLiteral("Select name From sqlite_master Where type = 'index'"
                                    " And sql Is Not Null")))
        indexes += name.toLower();
    // The file's full-text table stands for this index on the server.
    indexes += QStringLiteral("membernameindex");
    const QStringList serverIndexes =
        texts(server, QStringLiteral("Select indexname From pg_indexes Where schemaname = current_schema()"));
    for (const QString& index : indexes)
        QVERIFY2(serverIndexes.contains(index), qPrintable(index));

    // Triggers must match exactly. tgisinternal leaves out the server's constraint triggers, such
    // as those for foreign keys.
    QStringList triggers;
    for (const QString& name :
         texts(file, QStringLiteral("Select name From sqlite_master Where type = 'trigger'")))
        triggers += name.toLower();
    // The record can also be emptied without deleting its rows on the server alone.
    triggers += QStringLiteral("auditlogkeeptruncate");
    // And the server links each new row of the record itself, under the writers' lock; on a file
    // the program does.
    triggers += QStringLiteral("auditlogchain");
    triggers.sort();
    QCOMPARE(
        texts(server, QStringLiteral("Select tgname From pg_trigger Where Not tgisinternal Order By tgname")),
        triggers);
}

void TestSchemaPostgres::sameRowsAsTheFile_data()
{
    // Each row gives statements run in order on both engines.
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("days"); // the day sums the file holds afterwards

    // Nothing is written, so the day sums are empty.
    QTest::newRow("delivered") << QStringList() << 0;
    // Payments dates fall on 20260310, 20260311 and 20260312, giving three day sums.
    QTest::newRow("payments and cancellations") << Payments << 3;
    // Moving 20260000003 to 20260311 still leaves 20260000001, 20260000002 and 20260000004 on
    // 20260310, so there are still three days.
    QTest::newRow("statements changed")
        << Payments +
               QStringLiteral(
                   "Update Statement Set StmNetAmt = 5.5, StmDiscAmt = 19.5 Where StmID = '20260000001'") +
               QStringLiteral("Update Statement Set StmDate = '20260311', StmTimeOut = '2026-03-11 07:00:00'"
                              " Where StmID = '20260000003'") +
               QStringLiteral(
                   "Update Statement Set StmComID = '09', StmTimeUse = 61 Where StmID = '20260000006'") +
               QStringLiteral("Update Statement Set StmCustName = 'renamed' Where StmID = '20260000002'")
        << 3;
    // Every 20260310 statement moves to 20260312, leaving 20260311 and 20260312: two days.
    QTest::newRow("a day's statements moved onto another day")
        << Payments + QStringLiteral("Update Statement Set StmDate = '20260312', StmNetAmt = StmNetAmt + 1 "
                                     "Where StmDate = '20260310'")
        << 2;
    // 20260000001 and 20260000004 stay on 20260310, so its sum survives with a new latest
    // check-out.
    QTest::newRow("latest check-out of a day deleted")
        << Payments + QStringLiteral("Delete From Statement Where StmID In ('20260000003', '20260000002')")
        << 3;
    // 20260000008 is the only statement on 20260312, so that day's sum goes.
    QTest::newRow("last statement of a day deleted")
        << Payments + QStringLiteral("Delete From Statement Where StmID = '20260000008'") << 2;
    // Only 20260310 is purged from both tables, leaving two days.
    QTest::newRow("yearly purge of one day")
        << Payments + QStringLiteral("Delete From Statement  Where StmDate <= '20260310'") +
               QStringLiteral("Delete From StatementDelete  Where StmDate <= '20260310'")
        << 2;
    // Covers a rename, a change of the key itself, a phone change, a rename to the same name, and
    // a delete of the card member.
    QTest::newRow("members written")
        << Members + QStringLiteral("Update Member Set MemName = 'Anne' Where MemID = '00008'") +
               QStringLiteral("Update Member Set MemID = '00010' Where MemID = '00009'") +
               QStringLiteral("Update Member Set MemTel = '02' Where MemID = '00007'") +
               QStringLiteral("Update Member Set MemName = 'สมชาย ใจดี' Where MemID = '00007'") +
               QStringLiteral("Delete From Member  Where MemID = 'C100'")
        << 0;
    // The member delete keeps C100, the card member, and the statement deletes leave no day sums.
    QTest::newRow("full reset") << Members + Payments + QStringLiteral("Delete From Statement") +
                                       QStringLiteral("Delete From StatementDelete") +
                                       QStringLiteral("Delete From Member Where MemIsCard='0' ") +
                                       QStringLiteral("Update Computer Set ComRecSts='0'")
                                << 0;
}

// The same statements on the file and on the server leave the same rows in every table the program
// reads and give the same rows from the views.
void TestSchemaPostgres::sameRowsAsTheFile()
{
    QFETCH(QStringList, statements);
    QFETCH(int, days);
    QSqlDatabase file = deliveredFile();
    QSqlDatabase server = deliveredServerDatabase();
    // Each statement runs on the file first, then on the server; a failure on either is recorded
    // and the rest still run.
    for (const QString& statement : statements) {
        exec(file, statement);
        exec(server, statement);
    }
    // The day count is taken from the file alone; the StatementDay probe below then holds the
    // server to the same rows.
    QCOMPARE(rowsOf(file, QStringLiteral("Select * From StatementDay")).size(), days);

    // Each probe that can return several rows is ordered, so row order is the same on both
    // engines.
    const QStringList probes = {
        QStringLiteral("Select * From Computer Order By ComID"),
        QStringLiteral("Select * From MemberType Order By MemTypeID"),
        QStringLiteral("Select * From CafeSetup"),
        QStringLiteral("Select * From CounterSetup"),
        QStringLiteral("Select * From Member Order By MemID"),
        QStringLiteral("Select * From qStmn1 Order By StmID"),
        QStringLiteral("Select * From qStmnDel Order By StmID"),
        QStringLiteral("Select * From StatementDay Order By StmDate"),
        QStringLiteral("Select * From StatementHour Order By StmDate, StmHour"),
        QStringLiteral("Select * From StatementStation Order By StmDate, StmComID"),
        QStringLiteral("Select * From StatementPayment Order By StmID"),
        QStringLiteral("Select NameRank, MemID, MemName, NameKey From MemberNameOrder Order By NameRank"),
        QStringLiteral("Select * From CashUp"),
    };
    for (const QString& probe : probes) {
        const QStringList fileRows = rowsOf(file, probe);
        const QStringList serverRows = rowsOf(server, probe);
        // Both row lists are printed in full before the compare, which reports only the first
        // difference.
        if (fileRows != serverRows) {
            qWarning().noquote() << probe << "\nfile:  " << fileRows.join(QStringLiteral("\n       "))
                                 << "\nserver:" << serverRows.join(QStringLiteral("\n       "));
        }
        QCOMPARE(serverRows, fileRows);
    }
}

// The member list's order of codes: numbers by their value (any length), then the other codes.
void TestSchemaPostgres::memberListInTheFileOrder()
{
    QSqlDatabase file = deliveredFile();
    QSqlDatabase server = deliveredServerDatabase();
    const QString insert = QStringLiteral(
        "Insert Into Member (MemID, MemName, MemIsCard) Values ('00010', 'a', '0'), ('9', 'b', '0'), ('009', "
        "'c', '0'),"
        " ('0', 'd', '0'), ('000', 'e', '0'), ('', 'f', '0'), ('A1', 'g', '0'), ('a1', 'h', '0'), ('1x', "
        "'i', '0'),"
        " ('12345678901234', 'j', '0'), ('99999999999', 'k', '0'), ('ก1', 'l', '0'), (' 1', 'm', '0'),"
        " ('00001', 'n', '0'), ('1', 'o', '0'), ('00002', 'p', '1')");
    // Codes test leading zeros, a 14-digit number, an empty code, a leading space, letters in both
    // cases and a Thai letter.
    exec(file, insert);
    exec(server, insert);
    const QString list = QStringLiteral("Select MemID From Member Where MemIsCard = '0' Order By ");
    const QStringList order = texts(file, list + Schema::MemberCodeOrder);
    // Sixteen rows go in, and the one with MemIsCard '1' is filtered out, which leaves 15.
    QCOMPARE(order.size(), 15);
    // The server's order expression must give exactly the file's order over the same codes.
    QCOMPARE(texts(server, list + SchemaPostgres::memberCodeOrder()), order);
}

void TestSchemaPostgres::indexesServeTheirStatements_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("index");
    // The list's order expression must be met by memberbycode with no separate sort.
    QTest::newRow("member list") << QStringLiteral(
                                        "Select MemID From Member Where MemIsCard = '0' Order By ") +
                                        SchemaPostgres::memberCodeOrder()
                                 << QStringLiteral("memberbycode");
    // A Like with wildcards at both ends on Thai text must still use membernameindex.
    QTest::newRow("name search") << QStringLiteral(
                                        "Select MemID From MemberNameOrder Where MemName Like '%ใจดี%'")
                                 << QStringLiteral("membernameindex");
    QTest::newRow("name search, Latin letters in either case")
        << QStringLiteral("Select MemID From MemberNameOrder Where MemName ILike '%ann%'")
        << QStringLiteral("membernameindex");
}

// With scans of whole tables and sorts made dear, the planner reaches for the index only if it
// matches the statement's terms.
void TestSchemaPostgres::indexesServeTheirStatements()
{
    QFETCH(QString, statement);
    QFETCH(QString, index);
    QSqlDatabase server = deliveredServerDatabase();
    // These settings last for this session only; they make whole-table scans and sorts cost so
    // much that the planner avoids them when an index can serve.
    exec(server, QStringLiteral("Set enable_seqscan = off"));
    exec(server, QStringLiteral("Set enable_sort = off"));
    // Explain gives one plan line per row, and the lines are joined so the index name and any Sort
    // node can be searched for.
    const QString plan = texts(server, QStringLiteral("Explain ") + statement).join(QLatin1Char('\n'));
    QVERIFY2(plan.contains(index) && !plan.contains(QLatin1String("Sort")), qPrintable(plan));
}

void TestSchemaPostgres::refusesADatabaseWithTables_data()
{
    // Both a table and a view are listed in information_schema.tables, so either makes the
    // database count as not empty.
    QTest::addColumn<QString>("before"); // empty: the schema made once already
    QTest::newRow("made once already") << QString();
    QTest::newRow("someone else's table") << QStringLiteral("Create Table notes (x Integer)");
    QTest::newRow("someone else's view") << QStringLiteral("Create View notes As Select 1 As x");
}

void TestSchemaPostgres::refusesADatabaseWithTables()
{
    QFETCH(QString, before);
    QSqlDatabase server = emptyServerDatabase();
    if (before.isEmpty())
        SchemaPostgres::create(server);
    else
        exec(server, before);
    const QString tables = QStringLiteral("Select table_name From information_schema.tables"
                                          " Where table_schema = current_schema() Order By table_name");
    const QStringList tablesBefore = texts(server, tables);
    if (before.isEmpty())
        exec(server, QStringLiteral("Update Computer Set ComRecSts = '1' Where ComID = '01'"));
    try {
        SchemaPostgres::create(server);
        QFAIL("created over existing tables");
    } catch (const DatabaseError& error) {
        // The message must be exactly the one for this database name.
        QCOMPARE(error.message(), DataMessages::serverDatabaseNotEmpty(m_database));
    }
    // The list of tables and views must be unchanged by the refused call.
    QCOMPARE(texts(server, tables), tablesBefore);
    if (before.isEmpty()) {
        QCOMPARE(texts(server, QStringLiteral("Select ComRecSts From Computer Where ComID = '01'")),
                 QStringList{QStringLiteral("1")});
        QCOMPARE(texts(server, QStringLiteral("Select Version From SchemaVersion")),
                 QStringList{QString::number(Schema::CurrentVersion)});
    }
}

// A statement failing halfway (a type of the name of a table exists) takes back every one before
// it: the database is as empty as it was, and the create can be run again once the way is clear.
void TestSchemaPostgres::failedCreateLeavesNothing()
{
    QSqlDatabase server = emptyServerDatabase();
    // A composite type takes the name that create needs for the member table's row type, so create
    // fails partway.
    exec(server, QStringLiteral("Create Type member As (x Integer)"));
    try {
        SchemaPostgres::create(server);
        QFAIL("created despite the failing statement");
    } catch (const DatabaseError& error) {
        // The server's own error text reaches DatabaseError's message.
        QVERIFY2(error.message().contains(QLatin1String("\"member\" already exists")),
                 qPrintable(error.message()));
    }
    // relkind 'c' is the composite type made above, so it is left out; any other relation left
    // behind in the schema would count.
    QCOMPARE(texts(server, QStringLiteral(
                               "Select count(*) From pg_class c Join pg_namespace n On n.oid = c.relnamespace"
                               " Where n.nspname = current_schema() And c.relkind <> 'c'")),
             QStringList{QStringLiteral("0")});
    // Functions left in the schema would count here too.
    QCOMPARE(texts(server,
                   QStringLiteral(
                       "Select count(*) From pg_proc Where pronamespace = current_schema()::regnamespace")),
             QStringList{QStringLiteral("0")});
    // With no SchemaVersion table left, version reports 0.
    QCOMPARE(SchemaPostgres::version(server), 0);

    exec(server, QStringLiteral("Drop Type member"));
    // Once the type is gone, create on the same database must succeed.
    SchemaPostgres::create(server);
    QCOMPARE(SchemaPostgres::version(server), Schema::CurrentVersion);
    // The rows create seeds in Computer are present after the retry.
    QCOMPARE(texts(server, QStringLiteral("Select count(*) From Computer Where ComRecSts = '0'")),
             QStringList{QStringLiteral("54")});
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSchemaPostgres)
#include "tst_schemapostgres.moc"
