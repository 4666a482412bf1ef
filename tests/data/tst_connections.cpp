#include "base/money.h"
#include "domain/rentals.h"
#include "domain/stationcharges.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/datamessages.h"
#include "store/schema.h"
#include "store/serveraddress.h"
#include "support/testdatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QSet>
#include <QThread>

#include <latch>
#include <memory>

// Connections of their own, one per thread: each keeps its statements and its transaction to
// itself, so two threads write at once on the same database without touching each other's work.
class TestConnections : public QObject
{
    Q_OBJECT
private slots:
    void twoThreadsWriteAtOnce();
    void twoThreadsTakePaymentsAtOnce();
    void refusesWhatItCannotUse_data();
    void refusesWhatItCannotUse();
};

namespace {

constexpr int Rounds = 25;

const QString AddMember =
    QStringLiteral("Insert Into Member (MemID, MemName, MemTypeID) Values (?, ?, '00')");
const QString SetPhone = QStringLiteral("Update Member Set MemTel = ? Where MemID = ?");

// One thread's work: a transaction per round, each adding a member and then giving it a phone
// number, all through statements of the same text in both threads. In round `failAt` the same
// member is added twice and the transaction fails. Whatever goes wrong otherwise lands in `problems`.
void writeMembers(const QString& database, const QString& prefix, int failAt, std::latch& start,
                  QStringList& problems)
{
    try {
        const std::unique_ptr<Connection> db = OpenConnection(database, QStringLiteral("writer-") + prefix);
        start.arrive_and_wait();
        for (int i = 0; i < Rounds; ++i) {
            const QString id = prefix + QString::number(i);
            try {
                Transaction transaction(*db);
                db->execute(AddMember, {id, prefix});
                db->execute(SetPhone, {QString(QStringLiteral("08-") + id), id});
                if (i == failAt)
                    db->execute(AddMember, {id, prefix});
                transaction.commit();
                if (i == failAt)
                    problems << QStringLiteral("%1 was added twice").arg(id);
            } catch (const DatabaseError& error) {
                if (i != failAt)
                    problems << id + QStringLiteral(": ") + error.message();
            }
            // Lets the other writer in between: SQLite has one writer at a time.
            QThread::yieldCurrentThread();
        }
        if (db->selectValue(QStringLiteral("Select count(*) From Member Where MemName = ?"), {prefix})
                .toInt() != (failAt < 0 ? Rounds : Rounds - 1))
            problems << prefix + QStringLiteral(": its own connection counts other rows");
    } catch (const DatabaseError& error) {
        problems << prefix + QStringLiteral(": ") + error.message();
    }
}

// Runs `sql` on the file at `path` through a connection of the test's own; the first column of
// its first row.
QVariant onFile(const QString& path, const QString& sql)
{
    QVariant value;
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("file"));
        file.setDatabaseName(path);
        QSqlQuery query(file);
        if (file.open() && query.exec(sql) && query.next())
            value = query.value(0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("file"));
    return value;
}

// One counter's day in a thread of its own: on each of its stations a walk-in checks in, the charge
// so far is read, and the rental is paid. The charge read and the rent paid must be one valuation.
void takePayments(const QString& database, const QString& name, int firstStation, std::latch& start,
                  QStringList& paid, QStringList& problems)
{
    try {
        const std::unique_ptr<Connection> db = OpenConnection(database, QStringLiteral("counter-") + name);
        start.arrive_and_wait();
        const QDateTime checkIn(QDate(2005, 9, 21), QTime(9, 0));
        for (int i = 0; i < Rounds; ++i) {
            const QString comId = QStringLiteral("%1").arg(firstStation + i % 10, 2, 10, QLatin1Char('0'));
            const QDateTime now = checkIn.addSecs(60 * (61 + i));
            if (WriteCheckIn(*db, comId, QString(), name, 0, checkIn) != RentalResult::Done) {
                problems << name + QStringLiteral(": no check-in on ") + comId;
                continue;
            }
            std::optional<Money> soFar;
            for (const StationCharge& charge : ChargesSoFar(*db, now)) {
                if (charge.comId == comId)
                    soFar = charge.charge;
            }
            const std::optional<RentalBill> bill = PrepareCheckOut(*db, comId, now);
            if (!soFar || !bill || bill->custName != name || bill->minutes != 61 + i || bill->rent != *soFar) {
                problems << name + QStringLiteral(": the bill of ") + comId + QStringLiteral(" is not the charge so far");
                continue;
            }
            const std::optional<QString> stmId = RecordPayment(*db, *bill, Money());
            if (!stmId)
                problems << name + QStringLiteral(": no payment on ") + comId;
            else
                paid << *stmId;
            QThread::yieldCurrentThread();
        }
    } catch (const DatabaseError& error) {
        problems << name + QStringLiteral(": ") + error.message();
    }
}

} // namespace

void TestConnections::twoThreadsWriteAtOnce()
{
    TestDatabase db;
    const int failAt = Rounds / 2;
    std::latch start(2);
    QStringList problemsOfA;
    QStringList problemsOfB;
    QThread* a =
        QThread::create([&] { writeMembers(db.path(), QStringLiteral("A"), failAt, start, problemsOfA); });
    QThread* b =
        QThread::create([&] { writeMembers(db.path(), QStringLiteral("B"), -1, start, problemsOfB); });
    a->start();
    b->start();
    QVERIFY(a->wait(QDeadlineTimer(120000)));
    QVERIFY(b->wait(QDeadlineTimer(120000)));
    delete a;
    delete b;
    QVERIFY2(problemsOfA.isEmpty(), qPrintable(problemsOfA.join(QLatin1Char('\n'))));
    QVERIFY2(problemsOfB.isEmpty(), qPrintable(problemsOfB.join(QLatin1Char('\n'))));

    // Every round of B, and every round of A but the failed one, with both of its statements.
    QCOMPARE(db.count(QStringLiteral("Member"), QStringLiteral("MemName = 'B'")), Rounds);
    QCOMPARE(db.count(QStringLiteral("Member"), QStringLiteral("MemName = 'A'")), Rounds - 1);
    QCOMPARE(db.count(QStringLiteral("Member"), QStringLiteral("MemTel = '08-' || MemID")), 2 * Rounds - 1);
    QCOMPARE(
        db.count(QStringLiteral("Member"), QStringLiteral("MemID = ?"), {QStringLiteral("A%1").arg(failAt)}),
        0);
    // The writers' connections went with them; the counter's is still open.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("writer-A")));
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("writer-B")));
    QCOMPARE(SelectValue(QStringLiteral("Select count(*) From Member")).toInt(), 2 * Rounds - 1);
}

// The shop's rules on two connections in two threads at once: check-in, the charge so far and the
// payment, each counter on stations of its own, under statement numbers that never collide.
void TestConnections::twoThreadsTakePaymentsAtOnce()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("ร้าน"), Money::fromBaht(20), Money::fromBaht(5), 54);
    std::latch start(2);
    QStringList paidByA;
    QStringList paidByB;
    QStringList problems;
    QStringList problemsOfB;
    QThread* a = QThread::create(
        [&] { takePayments(db.path(), QStringLiteral("A"), 1, start, paidByA, problems); });
    QThread* b = QThread::create(
        [&] { takePayments(db.path(), QStringLiteral("B"), 21, start, paidByB, problemsOfB); });
    a->start();
    b->start();
    QVERIFY(a->wait(QDeadlineTimer(120000)));
    QVERIFY(b->wait(QDeadlineTimer(120000)));
    delete a;
    delete b;
    problems << problemsOfB;
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

    QCOMPARE(paidByA.size() + paidByB.size(), 2 * Rounds);
    QSet<QString> numbers(paidByA.cbegin(), paidByA.cend());
    numbers.unite(QSet<QString>(paidByB.cbegin(), paidByB.cend()));
    QCOMPARE(numbers.size(), 2 * Rounds);
    QCOMPARE(db.count(QStringLiteral("Statement")), 2 * Rounds);
    QCOMPARE(db.count(QStringLiteral("Statement"), QStringLiteral("StmCustName = 'A'")), Rounds);
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComRecSts = '1'")), 0);
}

void TestConnections::refusesWhatItCannotUse_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("fileVersion"); // the version the file keeps, -1 for no file

    const QString missing = QDir::temp().filePath(QStringLiteral("brimvale-no-such-file.db"));
    QTest::newRow("missing file") << missing << DataMessages::error(DatabaseFault::Missing, missing).message()
                                  << -1;
    const QString withPassword = QStringLiteral("postgresql://owner:secret@localhost/shop");
    QTest::newRow("password in the address")
        << withPassword << DataMessages::passwordInAddress(ServerAddress::display(withPassword)) << -1;
    // A file an older program left: the counter brings it up to date, a connection of its own does not.
    QTest::newRow("older file") << QStringLiteral("older.db") << QString() << 6;
}

void TestConnections::refusesWhatItCannotUse()
{
    QFETCH(QString, database);
    QFETCH(QString, message);
    QFETCH(int, fileVersion);
    QTemporaryDir dir;
    if (fileVersion >= 0) {
        // As the last version left it: without the cash-ups' opening float.
        database = dir.filePath(database);
        Schema::createDeliveredDatabase(database);
        onFile(database, QStringLiteral("ALTER TABLE CashUp DROP COLUMN CupFloat"));
        onFile(database, QStringLiteral("PRAGMA user_version = %1").arg(fileVersion));
        QCOMPARE(onFile(database, QStringLiteral("PRAGMA user_version")).toInt(), fileVersion);
    }
    try {
        OpenConnection(database, QStringLiteral("refused"));
        QFAIL("opened");
    } catch (const DatabaseError& error) {
        if (!message.isEmpty())
            QCOMPARE(error.message(), message);
    }
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("refused")));
    if (fileVersion >= 0)
        QCOMPARE(onFile(database, QStringLiteral("PRAGMA user_version")).toInt(), fileVersion);
    else
        QVERIFY(!QFileInfo::exists(database));
}

QTEST_GUILESS_MAIN(TestConnections)
#include "tst_connections.moc"
