/*
 * Tests the full reset of the shop database. Only the exact confirmation code deletes the
 * statements and the non-card members, and a file copy is made beside the database first unless
 * the database is on a server. A failed copy or a failed deletion leaves every row as it was. Each
 * test builds a fresh TestDatabase, fills it with fillShop, records row counts with allCounts,
 * then calls FullReset::Run or one of its steps through CounterConnection and compares the
 * results. File-copy tests skip on a server, and the test of other open counters runs only there.
 */
#include "domain/fullreset.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/serveraddress.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTest>

namespace {
// Fixed time passed to Run, so the timestamp in the backup file name is known in advance and one
// test can build the same name itself.
const QDateTime Now(QDate(2005, 9, 21), QTime(14, 5, 9));
// Start time for the fixture's sessions, one day before Now, so every session lies in the past
// when the reset runs.
const QDateTime Earlier(QDate(2005, 9, 20), QTime(10, 0));

// A shop with a little of everything the reset deletes or keeps.
void fillShop(TestDatabase& db)
{
    // These settings must survive the reset. The later check looks for this name, a station count
    // of 12 and a minimum rent of 5.
    db.setSettings(QStringLiteral("Lucky Net"), Money::fromBaht(20), Money::fromBaht(5), 12);
    db.addMemberType(QStringLiteral("01"), QStringLiteral("student"), Money::fromBaht(15), Money());
    // Members added without a card flag are regular members, which the reset deletes, as the later
    // MemIsCard = '0' check shows.
    db.addMember(QStringLiteral("00001"), QStringLiteral("regular"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00002"), QStringLiteral("another regular"), QStringLiteral("01"));
    // Card members, flagged with '1' here and with 'Y' below. Both rows survive the reset, so
    // either value keeps a member.
    db.addMember(QStringLiteral("7"), QStringLiteral("card seven"), QStringLiteral("01"), QStringLiteral("1"));
    db.addMember(QStringLiteral("8"), QStringLiteral("card eight"), QStringLiteral("00"), QStringLiteral("Y"));
    // One statement for a regular member and one for a card member. The backup test expects
    // exactly these two in the copy.
    db.addStatement(QStringLiteral("20050000001"), QStringLiteral("00001"), QStringLiteral("regular"), Earlier,
                    Earlier.addSecs(3600), Money::fromBaht(20));
    db.addStatement(QStringLiteral("20050000002"), QStringLiteral("7"), QStringLiteral("card seven"), Earlier,
                    Earlier.addSecs(1800), Money::fromBaht(10));
    // A single row in the table of deleted statements, which the reset also empties. Its StmID
    // repeats a live statement's ID.
    ExecuteSql(QStringLiteral("Insert Into StatementDelete (StmID, StmDate, StmCustID, StmCustName, StmComID, StmTimeIn,"
                              " StmTimeOut, StmTimeUse, StmAmt, StmResn) Values ('20050000001', '20050920', '', 'x',"
                              " '03', '2005-09-20 10:00:00', '2005-09-20 10:30:00', 30, 10, '***')"));
    // Two occupied stations, one for a member and one for a walk-in with no member ID. Both count
    // in allCounts through ComRecSts = '1'.
    db.occupy(QStringLiteral("02"), QStringLiteral("00002"), QStringLiteral("another regular"), Earlier, 60);
    db.occupy(QStringLiteral("05"), QString(), QStringLiteral("walk-in"), Earlier);
}

// The row counts a reset must not change when it does not run.
QList<int> allCounts(const TestDatabase& db)
{
    // The order is fixed, so two snapshots compare element by element with QCOMPARE.
    return {db.count(QStringLiteral("Statement")), db.count(QStringLiteral("StatementDelete")),
            db.count(QStringLiteral("Member")), db.count(QStringLiteral("MemberType")),
            db.count(QStringLiteral("CafeSetup")), db.count(QStringLiteral("Computer"), QStringLiteral("ComRecSts = '1'"))};
}

QStringList filesIn(const QString& folder)
{
    // Only files, sorted by name, so the filtered lists compare the same on every run.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Counts rows of a table in another database file, through a connection of its own.
int countIn(const QString& path, const QString& table)
{
    // Stays -1 when the file will not open or the query fails, so a failed read can never equal a
    // real count.
    int count = -1;
    {
        // A named connection of its own keeps this read apart from the connection under test.
        // Read-only opening stops the check from changing the copy.
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        copy.setDatabaseName(path);
        copy.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (copy.open()) {
            QSqlQuery query(copy);
            // The table text is appended as is, so a caller can pass a Where clause along with the
            // table name.
            if (query.exec(QStringLiteral("Select count(*) From ") + table) && query.next())
                count = query.value(0).toInt();
        }
        // The handle and query must leave scope before removeDatabase, otherwise Qt reports the
        // connection as still in use.
        copy.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("copy"));
    return count;
}
} // namespace

class TestFullReset : public QObject
{
    Q_OBJECT
private slots:
    void answerDecides_data();
    void answerDecides();
    void resetKeepsCardMembersTypesSettingsAndStations();
    void backupHoldsTheDataAsItWasBeforeTheReset();
    void backupPathIsBesideTheDatabase();
    void failedBackupDeletesNothing();
    void unwritableBackupLeavesNoFile();
    void failingDeletionDeletesNothing();
    void serverResetWaitsForTheOtherCounters();
};

void TestFullReset::answerDecides_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("outcome");
    // Surrounding blanks are trimmed, but the code must match exactly. Shorter, longer or extended
    // answers give WrongCode. A blank answer or a null string from a cancelled prompt gives
    // NotConfirmed.
    QTest::newRow("code") << QStringLiteral("41209") << int(FullReset::Result::Cleared);
    QTest::newRow("code with blanks") << QStringLiteral(" 41209  ") << int(FullReset::Result::Cleared);
    QTest::newRow("1234") << QStringLiteral("1234") << int(FullReset::Result::WrongCode);
    QTest::newRow("123456") << QStringLiteral("123456") << int(FullReset::Result::WrongCode);
    QTest::newRow("code inside other text") << QStringLiteral("41209x") << int(FullReset::Result::WrongCode);
    QTest::newRow("blanks only") << QStringLiteral("   ") << int(FullReset::Result::NotConfirmed);
    QTest::newRow("cancel") << QString() << int(FullReset::Result::NotConfirmed);
}

void TestFullReset::answerDecides()
{
    QFETCH(QString, answer);
    QFETCH(int, outcome);
    TestDatabase db;
    fillShop(db);
    const QList<int> before = allCounts(db);
    const FullReset::Result result = FullReset::Run(CounterConnection(), answer, Now);
    // Outcomes are compared as int because the data column holds int.
    QCOMPARE(int(result.outcome), outcome);
    if (outcome == FullReset::Result::Cleared) {
        QCOMPARE(db.count(QStringLiteral("Statement")), 0);
        // A server's database is copied by the server's own tools.
        if (TestDatabase::onServer())
            QCOMPARE(result.backupPath, QString());
        else
            QVERIFY(QFileInfo::exists(result.backupPath));
    } else {
        // Without the code nothing is deleted and no copy is made.
        QCOMPARE(allCounts(db), before);
        // No file whose name holds the backup marker may appear in the database folder.
        QCOMPARE(filesIn(db.folder()).filter(QStringLiteral("before-reset")), QStringList());
    }
}

void TestFullReset::resetKeepsCardMembersTypesSettingsAndStations()
{
    TestDatabase db;
    fillShop(db);
    QCOMPARE(int(FullReset::Run(CounterConnection(), QStringLiteral("41209"), Now).outcome),
             int(FullReset::Result::Cleared));

    QCOMPARE(db.count(QStringLiteral("Statement")), 0);
    QCOMPARE(db.count(QStringLiteral("StatementDelete")), 0);
    // What the history and the reports read is empty too.
    QCOMPARE(db.count(QStringLiteral("qStmn1")), 0);
    QCOMPARE(db.count(QStringLiteral("qStmnDel")), 0);
    // No regular member remains, while the two card members and both member types do.
    QCOMPARE(db.count(QStringLiteral("Member"), QStringLiteral("MemIsCard = '0'")), 0);
    QCOMPARE(db.count(QStringLiteral("Member")), 2);
    QCOMPARE(db.count(QStringLiteral("Member"), QStringLiteral("MemID In ('7', '8')")), 2);
    QCOMPARE(db.count(QStringLiteral("MemberType")), 2);
    QCOMPARE(db.count(QStringLiteral("CafeSetup"),
                      QStringLiteral("CafeName = 'Lucky Net' And CafeComNum = 12 And CafeMinRentAmt = 5")),
             1);
    // Every station row stays, and each one's ComRecSts goes back to '0'.
    QCOMPARE(db.count(QStringLiteral("Computer")), 54);
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComRecSts <> '0'")), 0);
}

void TestFullReset::backupHoldsTheDataAsItWasBeforeTheReset()
{
    if (TestDatabase::onServer())
        QSKIP("the copy of a database file");
    TestDatabase db;
    fillShop(db);
    const FullReset::Result result = FullReset::Run(CounterConnection(), QStringLiteral("41209"), Now);
    QCOMPARE(int(result.outcome), int(FullReset::Result::Cleared));
    QVERIFY(result.error.isEmpty());
    // The name is the database's base name, the before-reset marker and Now as year, month, day,
    // hour, minute and second.
    QCOMPARE(QFileInfo(result.backupPath).fileName(), QStringLiteral("Brimvale-before-reset-20050921-140509.db"));

    // The fixture rows were just written and sit in the write-ahead log: the copy has them all.
    QCOMPARE(countIn(result.backupPath, QStringLiteral("Statement")), 2);
    QCOMPARE(countIn(result.backupPath, QStringLiteral("StatementDelete")), 1);
    QCOMPARE(countIn(result.backupPath, QStringLiteral("Member")), 4);
    // The Where clause rides in the table argument, which countIn appends unchanged.
    QCOMPARE(countIn(result.backupPath, QStringLiteral("Computer Where ComRecSts = '1'")), 2);
    // The statement query in the copy sees the same two statements as the table.
    QCOMPARE(countIn(result.backupPath, QStringLiteral("qStmn1")), 2);
}

void TestFullReset::backupPathIsBesideTheDatabase()
{
    if (TestDatabase::onServer())
        QSKIP("the copy of a database file");
    TestDatabase db;
    QCOMPARE(QFileInfo(FullReset::DatabaseFile(CounterConnection())).canonicalFilePath(), QFileInfo(db.path()).canonicalFilePath());
    // Only the file name changes. The folder, spaces included, is kept.
    QCOMPARE(FullReset::BackupPath(QStringLiteral("/srv/shop data/Brimvale.db"),
                                   QDateTime(QDate(2006, 1, 2), QTime(3, 4, 5))),
             QStringLiteral("/srv/shop data/Brimvale-before-reset-20060102-030405.db"));
}

void TestFullReset::failedBackupDeletesNothing()
{
    if (TestDatabase::onServer())
        QSKIP("the copy of a database file");
    TestDatabase db;
    fillShop(db);
    const QList<int> before = allCounts(db);
    // An earlier copy under the same name is never overwritten.
    const QString target = FullReset::BackupPath(db.path(), Now);
    {
        // The file sits at the exact name Run will derive from the same Now.
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier copy");
    }
    const FullReset::Result result = FullReset::Run(CounterConnection(), QStringLiteral("41209"), Now);
    QCOMPARE(int(result.outcome), int(FullReset::Result::BackupFailed));
    QCOMPARE(result.backupPath, target);
    // The error names the file, so the user can find what blocked the copy.
    QVERIFY(result.error.contains(QFileInfo(target).fileName()));
    QCOMPARE(allCounts(db), before);
    QFile earlier(target);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier copy"));
}

void TestFullReset::unwritableBackupLeavesNoFile()
{
    if (TestDatabase::onServer())
        QSKIP("the copy of a database file");
    TestDatabase db;
    fillShop(db);
    // The parent folder does not exist, so the copy cannot be created there.
    const QString target = db.folder() + QStringLiteral("/missing folder/copy.db");
    const QString error = FullReset::BackupDatabase(CounterConnection(), target);
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(target));
    // Nothing with the target's name may be left behind in the folder.
    QCOMPARE(filesIn(db.folder()).filter(QStringLiteral("copy")), QStringList());
}

void TestFullReset::failingDeletionDeletesNothing()
{
    TestDatabase db;
    fillShop(db);
    const QList<int> before = allCounts(db);
    // The last of the four statements fails: the three before it must not stay done.
    db.failUpdates(QStringLiteral("Computer"), QStringLiteral("ComRecSts"),
                   QStringLiteral("stations unavailable"));
    // DeleteAllData is called on its own here and reports the failure by throwing DatabaseError
    // instead of returning a Result.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, FullReset::DeleteAllData(CounterConnection()));
    QCOMPARE(allCounts(db), before);
}

void TestFullReset::serverResetWaitsForTheOtherCounters()
{
    if (!TestDatabase::onServer())
        QSKIP("one program per file: the instance lock keeps a second counter out");
    TestDatabase db;
    fillShop(db);
    const QList<int> before = allCounts(db);
    {
        // A second open connection with the same options counts as another counter.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("second-counter"));
        other.setConnectOptions(ServerAddress::connectOptions(db.path()).value_or(QString()));
        QVERIFY(other.open());
        const FullReset::Result refused = FullReset::Run(CounterConnection(), QStringLiteral("41209"), Now);
        QCOMPARE(int(refused.outcome), int(FullReset::Result::OthersConnected));
        // Run reports how many other counters it saw and deletes nothing.
        QCOMPARE(refused.otherCounters, 1);
        QCOMPARE(allCounts(db), before);
        other.close();
    }
    // Removed only after the handle's scope has closed.
    QSqlDatabase::removeDatabase(QStringLiteral("second-counter"));
    // The server ends the session a moment after the client leaves.
    QTRY_COMPARE(int(FullReset::Run(CounterConnection(), QStringLiteral("41209"), Now).outcome),
                 int(FullReset::Result::Cleared));
    // After the retry succeeds, the statements are gone.
    QCOMPARE(db.count(QStringLiteral("Statement")), 0);
}

QTEST_GUILESS_MAIN(TestFullReset)
#include "tst_fullreset.moc"
