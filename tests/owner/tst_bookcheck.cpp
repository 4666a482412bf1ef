#include "domain/auditlog.h"
#include "domain/bookcheck.h"
#include "domain/cashup.h"
#include "domain/rentals.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "store/logchain.h"
#include "support/fakeclock.h"
#include "support/testdatabase.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

#include <functional>

namespace {

const QDate Day(2026, 3, 2);

QDateTime at(int hour, int minute)
{
    return QDateTime(Day, QTime(hour, minute));
}

// The shift as the counter writes it: check-ins, payments (a discount, PromptPay), a cancellation
// and two cash-ups; the first cash-up's sheet printed the head.
struct Shop {
    QString printedHead;
};

void checkIn(FakeClock& clock, const QString& comId, const QDateTime& when)
{
    clock.set(when);
    QCOMPARE(WriteCheckIn(CounterConnection(), comId, QString(), QStringLiteral("walk-in ") + comId, 0, when),
             RentalResult::Done);
}

void pay(FakeClock& clock, const QString& comId, const QDateTime& when, Money discount, PaymentMethod method)
{
    clock.set(when);
    const std::optional<RentalBill> bill = PrepareCheckOut(CounterConnection(), comId, when);
    QVERIFY(bill);
    QVERIFY(RecordPayment(CounterConnection(), *bill, discount, method));
}

Shop fillShop(TestDatabase& db, FakeClock& clock)
{
    db.setSettings(QStringLiteral("Lucky Net"), Money::fromBaht(20), Money(), 12);
    Shop shop;
    checkIn(clock, QStringLiteral("01"), at(9, 0));
    checkIn(clock, QStringLiteral("02"), at(9, 30));
    checkIn(clock, QStringLiteral("03"), at(9, 40));
    pay(clock, QStringLiteral("01"), at(10, 0), Money::fromBaht(5), PaymentMethod::Cash); // 20, net 15
    pay(clock, QStringLiteral("02"), at(10, 30), Money(), PaymentMethod::PromptPay);      // 20
    clock.set(at(10, 45));
    CancelRental(CounterConnection(), QStringLiteral("03"), at(10, 45));
    clock.set(at(11, 0));
    shop.printedHead =
        RecordCashUp(CounterConnection(), at(11, 0), Money::fromBaht(100), Money::fromBaht(115), QString())
            .bookHead;
    checkIn(clock, QStringLiteral("04"), at(11, 10));
    pay(clock, QStringLiteral("04"), at(12, 0), Money(), PaymentMethod::Cash);
    clock.set(at(12, 30));
    RecordCashUp(CounterConnection(), at(12, 30), Money::fromBaht(115), Money::fromBaht(135), QString());
    return shop;
}

// What someone with the file or the server's owner can do: step the record's guards aside, change
// what they like and put the guards back exactly as they were.
void withoutGuards(const std::function<void()>& change)
{
    if (TestDatabase::onServer()) {
        ExecuteSql(QStringLiteral("Alter Table AuditLog Disable Trigger AuditLogKeepUpdate"));
        ExecuteSql(QStringLiteral("Alter Table AuditLog Disable Trigger AuditLogKeepDelete"));
        change();
        ExecuteSql(QStringLiteral("Alter Table AuditLog Enable Trigger AuditLogKeepUpdate"));
        ExecuteSql(QStringLiteral("Alter Table AuditLog Enable Trigger AuditLogKeepDelete"));
        return;
    }
    QStringList triggers;
    QSqlQuery kept = OpenRecordset(QStringLiteral(
        "Select sql From sqlite_master Where type = 'trigger' And tbl_name = 'AuditLog' Order By name"));
    while (kept.next())
        triggers << kept.value(0).toString();
    kept.finish();
    QCOMPARE(triggers.size(), 2);
    ExecuteSql(QStringLiteral("Drop Trigger AuditLogKeepUpdate"));
    ExecuteSql(QStringLiteral("Drop Trigger AuditLogKeepDelete"));
    change();
    for (const QString& trigger : std::as_const(triggers))
        ExecuteSql(trigger);
}

void deletePayment(const QString& stmId)
{
    withoutGuards([&] {
        ExecuteSql(QStringLiteral("Delete From AuditLog Where LogStmID = ? And LogAction = 'payment'"),
                   {stmId});
        ExecuteSql(QStringLiteral("Delete From StatementPayment Where StmID = ?"), {stmId});
        ExecuteSql(QStringLiteral("Delete From Statement Where StmID = ?"), {stmId});
        if (!TestDatabase::onServer())
            ExecuteSql(QStringLiteral("Update sqlite_sequence Set seq = (Select Max(LogID) From AuditLog)"
                                      " Where name = 'AuditLog'"));
    });
}

// Every link made again from the first row, as anyone who knows how the chain is made can.
void relinkEveryRow()
{
    QList<std::pair<qint64, QString>> links;
    QString previous;
    QSqlQuery rows =
        OpenRecordset(QStringLiteral("Select LogID, LogTime, LogOperator, LogAction, LogComID, LogStmID,"
                                     " LogBefore, LogAfter From AuditLog Order By LogID"));
    while (rows.next()) {
        previous = LogChain::hash(previous, {rows.value(1).toString(), rows.value(2).toString(),
                                             rows.value(3).toString(), rows.value(4).toString(),
                                             rows.value(5).toString(), rows.value(6).toString(),
                                             rows.value(7).toString()});
        links.append({rows.value(0).toLongLong(), previous});
    }
    rows.finish();
    for (const auto& [id, link] : std::as_const(links))
        ExecuteSql(QStringLiteral("Update AuditLog Set LogHash = ? Where LogID = ?"), {link, id});
}

const QString FirstPayment = QStringLiteral("20260000001");
const QString SecondPayment = QStringLiteral("20260000002");

using Tamper = std::function<void()>;

} // namespace

Q_DECLARE_METATYPE(Tamper)

class TestBookCheck : public QObject
{
    Q_OBJECT
private slots:
    void untouchedBooksVerifyClean();
    void everyTamperIsFound_data();
    void everyTamperIsFound();
    void rowsOfAnOlderVersionAreChainedOnce();
    void cashUpSheetCarriesTheHead();
};

void TestBookCheck::untouchedBooksVerifyClean()
{
    FakeClock clock(at(8, 0));
    TestDatabase db;
    const Shop shop = fillShop(db, clock);
    QVERIFY(!shop.printedHead.isEmpty());
    const BookCheck::Outcome plain = BookCheck::verify(CounterConnection());
    QVERIFY2(plain.sound(), qPrintable(plain.message()));
    QCOMPARE(plain.rows, qint64(10));
    QCOMPARE(LogChain::shortCode(plain.head), BookCheck::headCode(CounterConnection()));
    const BookCheck::Outcome withHead = BookCheck::verify(CounterConnection(), shop.printedHead);
    QVERIFY2(withHead.sound(), qPrintable(withHead.message()));
    QVERIFY(withHead.headFound);
    // Typed by hand, in capitals and without the groups.
    QVERIFY(
        BookCheck::verify(CounterConnection(), shop.printedHead.toUpper().remove(QLatin1Char('-'))).sound());
}

void TestBookCheck::everyTamperIsFound_data()
{
    QTest::addColumn<Tamper>("tamper");
    QTest::addColumn<QString>("head");        // checked against: none, the first sheet's, or the last row's
    QTest::addColumn<QDateTime>("firstTime"); // of the first row that no longer fits; null: none can be named
    QTest::addColumn<QString>("firstAction");

    QTest::newRow("a payment and its record row deleted, the guards put back")
        << Tamper([] { deletePayment(SecondPayment); }) << QString() << at(10, 45)
        << AuditLog::title(AuditLog::Action::Cancel);
    QTest::newRow("a statement's net changed") << Tamper([] {
        ExecuteSql(QStringLiteral("Update Statement Set StmDiscAmt = 10, StmNetAmt = 10 Where StmID = ?"),
                   {FirstPayment});
    }) << QString() << at(10, 0) << AuditLog::title(AuditLog::Action::Payment);
    QTest::newRow("a payment's method changed") << Tamper([] {
        ExecuteSql(QStringLiteral("Update StatementPayment Set PayMethod = 'P' Where StmID = ?"),
                   {FirstPayment});
    }) << QString() << at(10, 0) << AuditLog::title(AuditLog::Action::Payment);
    QTest::newRow("a cancellation's amount changed")
        << Tamper([] { ExecuteSql(QStringLiteral("Update StatementDelete Set StmAmt = 0")); }) << QString()
        << at(10, 45) << AuditLog::title(AuditLog::Action::Cancel);
    QTest::newRow("a cash-up's counted cash changed") << Tamper([] {
        ExecuteSql(
            QStringLiteral("Update CashUp Set CupCounted = 100 Where CupTime = '2026-03-02 11:00:00'"));
    }) << QString() << at(11, 0) << AuditLog::title(AuditLog::Action::CashUp);
    QTest::newRow("a statement deleted, its record row left") << Tamper([] {
        ExecuteSql(QStringLiteral("Delete From Statement Where StmID = ?"), {SecondPayment});
    }) << QString() << at(10, 30) << AuditLog::title(AuditLog::Action::Payment);
    QTest::newRow("a statement slipped in without a record row") << Tamper([] {
        ExecuteSql(QStringLiteral("Insert Into Statement (StmID, StmDate, StmComID, StmTimeIn, StmTimeOut,"
                                  " StmAmt, StmNetAmt) Values ('20260000009', '20260302', '05',"
                                  " '2026-03-02 12:10:00', '2026-03-02 12:20:00', 20, 20)"));
    }) << QString() << at(12, 20) << AuditLog::title(AuditLog::Action::Payment);
    QTest::newRow("a record row's text changed") << Tamper([] {
        withoutGuards([] {
            ExecuteSql(QStringLiteral("Update AuditLog Set LogOperator = 'someone' Where LogStmID = ?"
                                      " And LogAction = 'payment'"),
                       {SecondPayment});
        });
    }) << QString() << at(10, 30) << AuditLog::title(AuditLog::Action::Payment);
    QTest::newRow("the last row deleted, checked against the head printed after it") << Tamper([] {
        withoutGuards([] {
            ExecuteSql(
                QStringLiteral("Delete From AuditLog Where LogID = (Select Max(LogID) From AuditLog)"));
            ExecuteSql(QStringLiteral("Delete From CashUp Where CupTime = '2026-03-02 12:30:00'"));
        });
    }) << QStringLiteral("last") << QDateTime() << QString();
    QTest::newRow("a payment and its row rewritten, the chain made again, against the printed head")
        << Tamper([] {
               withoutGuards([] {
                   ExecuteSql(
                       QStringLiteral("Update Statement Set StmDiscAmt = 10, StmNetAmt = 10 Where StmID = ?"),
                       {FirstPayment});
                   ExecuteSql(
                       QStringLiteral(
                           "Update AuditLog Set LogAfter = ? Where LogStmID = ? And LogAction = 'payment'"),
                       {QStringLiteral("เงินสด ส่วนลด 10.00 สุทธิ 10.00"), FirstPayment});
                   relinkEveryRow();
               });
           })
        << QStringLiteral("printed") << QDateTime() << QString();
}

void TestBookCheck::everyTamperIsFound()
{
    QFETCH(Tamper, tamper);
    QFETCH(QString, head);
    QFETCH(QDateTime, firstTime);
    QFETCH(QString, firstAction);
    FakeClock clock(at(8, 0));
    TestDatabase db;
    const Shop shop = fillShop(db, clock);
    // A head noted after the last row: deleting the last row leaves no gap on the chain itself.
    const QString lastHead = BookCheck::headCode(CounterConnection());
    tamper();
    const BookCheck::Outcome outcome =
        BookCheck::verify(CounterConnection(), head == QLatin1String("last")      ? lastHead
                                               : head == QLatin1String("printed") ? shop.printedHead
                                                                                  : QString());
    QVERIFY2(!outcome.sound(), qPrintable(outcome.message()));
    if (firstTime.isValid()) {
        QVERIFY(outcome.firstBreak);
        QCOMPARE(outcome.firstBreak->time, firstTime);
        QCOMPARE(outcome.firstBreak->action, firstAction);
        QVERIFY2(outcome.message().contains(
                     QStringLiteral("02/03/2569 %1").arg(firstTime.toString(QStringLiteral("HH:mm:ss")))),
                 qPrintable(outcome.message()));
        QVERIFY(outcome.message().contains(firstAction));
    } else {
        QVERIFY(!outcome.headFound);
        QVERIFY2(outcome.message().contains(QStringLiteral("ไม่พบรหัสท้ายบันทึก")), qPrintable(outcome.message()));
        // Without the head nothing on the file shows it: why the sheet prints it.
        QVERIFY(BookCheck::verify(CounterConnection()).sound());
    }
}

void TestBookCheck::rowsOfAnOlderVersionAreChainedOnce()
{
    FakeClock clock(at(8, 0));
    TestDatabase db;
    fillShop(db, clock);
    // The record as the version before the chain left it.
    ExecuteSql(QStringLiteral("Drop Index AuditLogByStatement"));
    if (TestDatabase::onServer()) {
        ExecuteSql(QStringLiteral("Drop Trigger AuditLogChain On AuditLog"));
        ExecuteSql(QStringLiteral("Drop Function AuditLogChain()"));
        ExecuteSql(QStringLiteral("Update SchemaVersion Set Version = 11"));
    } else {
        ExecuteSql(QStringLiteral("PRAGMA user_version = 11"));
    }
    ExecuteSql(QStringLiteral("Alter Table AuditLog Drop Column LogHash"));
    ExecuteSql(QStringLiteral("Alter Table AuditLog Drop Column LogStated"));
    CloseDatabase();
    OpenDatabase(db.path(), QString());
    QCOMPARE(db.count(QStringLiteral("AuditLog"), QStringLiteral("LogHash = ''")), 0);
    const BookCheck::Outcome outcome = BookCheck::verify(CounterConnection());
    QVERIFY2(outcome.sound(), qPrintable(outcome.message()));
    QCOMPARE(outcome.rows, qint64(10));
    // The guard is back: the links, once made, stay.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, ExecuteSql(QStringLiteral("Update AuditLog Set LogHash = ''")));
    // Later rows hang from them.
    AuditLog::recordLogin(CounterConnection(), QStringLiteral("A"), at(13, 0));
    QVERIFY(BookCheck::verify(CounterConnection()).sound());
}

void TestBookCheck::cashUpSheetCarriesTheHead()
{
    FakeClock clock(at(8, 0));
    TestDatabase db;
    const Shop shop = fillShop(db, clock);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}$"))
                .match(shop.printedHead)
                .hasMatch());
    // A reprint of that cash-up prints the same head, though rows were written after it.
    const QList<CashUp> listed = ListCashUps(CounterConnection(), Day, Day);
    QCOMPARE(listed.size(), 2);
    QCOMPARE(ReadCashUp(CounterConnection(), listed.first().id)->bookHead, shop.printedHead);
    QCOMPARE(ReadCashUp(CounterConnection(), listed.last().id)->bookHead,
             BookCheck::headCode(CounterConnection()));
}

QTEST_MAIN(TestBookCheck)
#include "tst_bookcheck.moc"
