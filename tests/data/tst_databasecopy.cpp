/*
 * Tests copying a shop's database between files and a PostgreSQL server. Each test fills a
 * TestDatabase with fillShop, then does one of three things: copies rows into a freshly delivered
 * SQLite file with CopyRows, compares Measure totals through FirstDifference, or runs CopyDatabase
 * from end to end. The contents helper reads any table as sorted text rows without the row id, so
 * a SQLite file and a server copy compare alike. The server round trip runs only when a test
 * server address is set; otherwise it is skipped.
 */
#include "store/database.h"
#include "store/databasecopy.h"
#include "store/databaseerror.h"
#include "store/schema.h"
#include "support/testdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDateTime Morning(QDate(2026, 3, 14), QTime(9, 0));

// Every row of a table as text, in the order of its columns, for comparing two databases whatever
// their engine: the row id is left out (it is compared through the order of entry instead).
QStringList contents(QSqlDatabase& db, const QString& table)
{
    const QSqlRecord record = db.record(table);
    QStringList columns;
    for (int i = 0; i < record.count(); ++i) {
        // The comparison ignores case, so a column spelled RowID or ROWID is dropped as well.
        if (record.fieldName(i).compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0)
            columns << record.fieldName(i);
    }
    QSqlQuery query(db);
    // A failed read gives a single marker row instead of an empty list, so an unreadable table
    // never passes as an empty one.
    if (!query.exec(QStringLiteral("Select %1 From %2").arg(columns.join(QLatin1Char(',')), table)))
        return {QStringLiteral("unreadable")};
    QStringList rows;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < columns.size(); ++i)
            row << query.value(i).toString();
        // Each row becomes one string of its values, in column order, joined by a bar.
        rows << row.join(QLatin1Char('|'));
    }
    // Sorting makes the result independent of the order the engine returns rows in; the order of
    // entry is checked separately through the CafeSetup row in copyKeepsEveryRowAndTotal.
    rows.sort();
    return rows;
}

// A shop with a bit of everything the copy must carry: two settings rows (the first one counts),
// members with Thai names, a running rental, paid rentals with satang and a QR payment, a cancelled
// one and a cash-up.
void fillShop(TestDatabase& shop)
{
    // Written through the helper before the raw insert below, so it is first in order of entry;
    // the rowid check on CafeSetup in copyKeepsEveryRowAndTotal depends on this order.
    shop.setSettings(QStringLiteral("ร้านทดสอบ"), Money::fromBaht(15), Money::fromBaht(10), 20);
    ExecuteSql(QStringLiteral("Insert Into CafeSetup (CafeName, CafeRentRate, CafeMinRentAmt, CafeComNum) Values ('second', 1, 1, 1)"));
    shop.addMemberType(QStringLiteral("01"), QStringLiteral("นักเรียน"), Money::fromBaht(12), Money::fromUnits(55000));
    shop.addMember(QStringLiteral("0001"), QStringLiteral("น้ำผึ้ง ปู่ชื่น"), QStringLiteral("01"));
    // The apostrophe in the name must survive any quoting the copy does.
    shop.addMember(QStringLiteral("ab12"), QStringLiteral("Ann O'Brien"), QStringLiteral("00"), QStringLiteral("1"));
    shop.occupy(QStringLiteral("05"), QStringLiteral("0001"), QStringLiteral("น้ำผึ้ง ปู่ชื่น"), Morning, 60);
    // Morning.addSecs(3900) ends the rental 65 minutes after it began.
    shop.addStatement(QStringLiteral("20260000001"), QString(), QStringLiteral("walk-in"), Morning, Morning.addSecs(3900),
                      Money::fromUnits(105000), Money::fromUnits(5));
    // The time out is a whole day after the time in, so this rental spans two days.
    shop.addStatement(QStringLiteral("20260000002"), QStringLiteral("0001"), QStringLiteral("น้ำผึ้ง"), Morning,
                      Morning.addDays(1), Money::fromBaht(288));
    // A payment row tied to the second statement by its StmID.
    ExecuteSql(QStringLiteral("Insert Into StatementPayment (StmID, PayMethod) Values ('20260000002', 'Q')"));
    // The cancelled rental reuses the first statement's ID, so the two tables share a key value.
    ExecuteSql(QStringLiteral("Insert Into StatementDelete (StmID, StmDate, StmCustName, StmComID, StmTimeIn, StmTimeOut,"
                              " StmTimeUse, StmAmt, StmResn) Values ('20260000001', '2026-03-14', 'x', '07',"
                              " '2026-03-14 09:00:00', '2026-03-14 09:10:00', 10, 10, '***')"));
    // CupNetAmt carries four decimals (393.4995) and CupCounted one (393.5), so the copy must keep
    // every fractional digit for contents to match.
    ExecuteSql(QStringLiteral("Insert Into CashUp (CupTime, CupLastStmID, CupCount, CupNetAmt, CupCounted, CupNote)"
                              " Values ('2026-03-15 09:00:00', '20260000002', 2, 393.4995, 393.5, 'กะเช้า')"));
}

} // namespace

class TestDatabaseCopy : public QObject
{
    Q_OBJECT
private slots:
    void copyKeepsEveryRowAndTotal();
    void differenceIsNamed();
    void roundTripThroughServer();
    void refusesFilledDestinations();
};

void TestDatabaseCopy::copyKeepsEveryRowAndTotal()
{
    TestDatabase shop;
    fillShop(shop);
    QSqlDatabase from = SharedConnection();

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("copy.db"));
    // The target starts as a freshly delivered database that already holds delivered rows;
    // CopyRows must replace them rather than add to them.
    Schema::createDeliveredDatabase(target);
    {
        // A connection of its own name, separate from the source's, so both databases stay open at
        // once.
        QSqlDatabase to = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy-target"));
        to.setDatabaseName(target);
        QVERIFY(to.open());
        // The test opens and commits the transaction around CopyRows itself; the checks below read
        // the committed rows.
        QVERIFY(to.transaction());
        DatabaseCopy::CopyRows(from, to);
        QVERIFY(to.commit());

        // Totals are compared directly, and also through FirstDifference, which must return an
        // empty string when nothing differs.
        QCOMPARE(DatabaseCopy::Measure(to), DatabaseCopy::Measure(from));
        QCOMPARE(DatabaseCopy::FirstDifference(DatabaseCopy::Measure(from), DatabaseCopy::Measure(to)), QString());
        for (const QString& table : DatabaseCopy::DataTables())
            QCOMPARE(contents(to, table), contents(from, table));
        // What follows from the rows through the triggers follows on the copy too.
        for (const QString& derived : {QStringLiteral("StatementDay"), QStringLiteral("StatementHour"),
                                       QStringLiteral("StatementStation"), QStringLiteral("MemberNameOrder")})
            QCOMPARE(contents(to, derived), contents(from, derived));
        // The order of entry travels: the settings row the program reads is still the first one.
        QSqlQuery first(to);
        // Ordering by rowid reads the settings rows in order of entry.
        QVERIFY(first.exec(QStringLiteral("Select CafeName From CafeSetup Order By rowid Limit 1")) && first.next());
        QCOMPARE(first.value(0).toString(), QStringLiteral("ร้านทดสอบ"));
        // The delivered rows were replaced, not doubled.
        QCOMPARE(contents(to, QStringLiteral("Computer")).size(), 54);
        // Closing and leaving the scope before removeDatabase drops every handle to the connection
        // first.
        to.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("copy-target"));
}

void TestDatabaseCopy::differenceIsNamed()
{
    TestDatabase shop;
    fillShop(shop);
    QSqlDatabase db = SharedConnection();
    const DatabaseCopy::Totals before = DatabaseCopy::Measure(db);
    // A change of one ten-thousandth in a single amount must be enough for FirstDifference to name
    // the table and column, as Table.Column.
    ExecuteSql(QStringLiteral("Update Statement Set StmNetAmt = StmNetAmt + 0.0001 Where StmID = '20260000002'"));
    const QString difference = DatabaseCopy::FirstDifference(before, DatabaseCopy::Measure(db));
    QVERIFY2(difference.startsWith(QLatin1String("Statement.StmNetAmt")), qPrintable(difference));
    ExecuteSql(QStringLiteral("Delete From Member Where MemID = '0001'"));
    // Removing a row is reported under the table name followed by a colon, not a column name.
    QVERIFY(DatabaseCopy::FirstDifference(before, DatabaseCopy::Measure(db)).startsWith(QLatin1String("Member:")));
}

void TestDatabaseCopy::roundTripThroughServer()
{
    if (TestDatabase::serverAddress().isEmpty())
        QSKIP("no PostgreSQL server (BRIMVALE_TEST_POSTGRES)");
    TestDatabase shop;
    fillShop(shop);
    // The process id makes the database name unique to this run; any leftover of the same name is
    // dropped first, and that drop's result is not checked.
    const QString name = QStringLiteral("brimvale_copy_%1").arg(QCoreApplication::applicationPid());
    TestDatabase::onMaintenance(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
    QVERIFY(TestDatabase::onMaintenance(QStringLiteral("CREATE DATABASE ") + name));
    const QString server = TestDatabase::serverDatabase(name);
    QTemporaryDir dir;
    const QString back = dir.filePath(QStringLiteral("back.db"));

    // The SQLite file goes up to the server, then the server database comes back down into a new
    // file in the temporary folder.
    const DatabaseCopy::Outcome there = DatabaseCopy::CopyDatabase(shop.path(), server);
    QVERIFY2(there.copied, qPrintable(there.message));
    QVERIFY(there.message.contains(QStringLiteral("รายการชำระเงิน 2 รายการ")));
    const DatabaseCopy::Outcome home = DatabaseCopy::CopyDatabase(server, back);
    QVERIFY2(home.copied, qPrintable(home.message));
    // A server database that holds the shop's tables is never written over.
    const DatabaseCopy::Outcome again = DatabaseCopy::CopyDatabase(shop.path(), server);
    QVERIFY(!again.copied);
    QVERIFY2(again.message.contains(QStringLiteral("มีตารางอยู่แล้ว")), qPrintable(again.message));
    {
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("round-trip"));
        copy.setDatabaseName(back);
        QVERIFY(copy.open());
        QSqlDatabase from = SharedConnection();
        // The file that went to the server and back must match the original in totals, in every
        // data table and in the three trigger-fed statement summaries.
        QCOMPARE(DatabaseCopy::Measure(copy), DatabaseCopy::Measure(from));
        for (const QString& table : DatabaseCopy::DataTables() +
                                        QStringList{QStringLiteral("StatementDay"), QStringLiteral("StatementHour"),
                                                    QStringLiteral("StatementStation")})
            QCOMPARE(contents(copy, table), contents(from, table));
        copy.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("round-trip"));
    // The server database is dropped only after the local connection is removed.
    QVERIFY(TestDatabase::onMaintenance(QStringLiteral("DROP DATABASE ") + name));
}

void TestDatabaseCopy::refusesFilledDestinations()
{
    TestDatabase shop;
    fillShop(shop);
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("existing.db"));
    Schema::createDeliveredDatabase(existing);
    const DatabaseCopy::Outcome outcome = DatabaseCopy::CopyDatabase(shop.path(), existing);
    QVERIFY(!outcome.copied);
    // The refused copy leaves the folder as it was: no temporary or partial file sits beside the
    // existing database.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("existing.db")});
    const DatabaseCopy::Outcome missing = DatabaseCopy::CopyDatabase(dir.filePath(QStringLiteral("none.db")),
                                                                     dir.filePath(QStringLiteral("out.db")));
    QVERIFY(!missing.copied);
    // A missing source is refused before anything is created at the destination.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("out.db"))));
}

QTEST_GUILESS_MAIN(TestDatabaseCopy)
#include "tst_databasecopy.moc"
