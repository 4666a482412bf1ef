/*
 * Tests the counters' PostgreSQL role against a real server and the real program, and skips
 * everything when no server address is set. initTestCase makes an owner role, a database it owns
 * holding the shop's schema, and a counter role made through the program's --add-counter-role with
 * answers fed on standard input. runBrimvale runs the program; Session opens the test's own
 * connections under either role. Qt Test runs the slots in declared order, and state carries
 * between them: lockTimeIsTheServers sets m_boss for ownerIsAskedWhereTheShopKeepsAccounts,
 * upgradeIsLeftToTheOwner restores the schema number, and rows added to AuditLog stay for later
 * cases.
 */
#include "domain/accounts.h"
#include "domain/auditlog.h"
#include "domain/bookcheck.h"
#include "domain/cashup.h"
#include "domain/rentals.h"
#include "store/connection.h"
#include "store/counterrole.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "store/dbvalues.h"
#include "store/schema.h"
#include "support/fakeclock.h"
#include "support/testdatabase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

// A server shop as the README sets it up: a role that owns the books (not a superuser), the shop's
// database made by it, and a counters' role made by `brimvale --add-counter-role`. Tested as the
// counter's staff would attack it: with the counter's login, every way to rewrite the record.
namespace {

// Given twice on standard input whenever the program asks for the counter role's password.
const QString CounterPassword = QStringLiteral("Counter-pass-1");

// The process ID plus eight UUID hex digits keeps role and database names distinct across runs and
// data rows. Qt writes the hex in lowercase, which keeps clear of the refused capitals.
QString unique(const char* prefix)
{
    return QString::fromLatin1(prefix) + QString::number(QCoreApplication::applicationPid()) +
           QLatin1Char('_') + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// status -1 means the program did not start or did not exit normally.
struct Outcome {
    int status = -1;
    QString output;
};

// The real program, its answers piped in.
Outcome runBrimvale(const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    // Standard error is merged in, so refusal messages show up in output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(BRIMVALE_EXECUTABLE), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    // Closing the write channel gives the program end of input after the answers; the "nothing
    // piped" row relies on this.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    // A crash gives -1 rather than an exit code.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// A connection of the test's own under one of the two roles.
class Session
{
public:
    // A fresh UUID name for each Session lets several connections stay open at once.
    explicit Session(const QString& address)
        : m_name(QStringLiteral("role-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        // The address is a libpq keyword=value string, such as the "... user=name" form built in
        // initTestCase; the QPSQL driver adds connect options to the string it gives libpq.
        db.setConnectOptions(address);
        if (!db.open())
            qFatal("cannot connect: %s", qPrintable(db.lastError().text()));
    }
    ~Session()
    {
        // database(m_name, false) fetches the connection without opening it, so closing never
        // reconnects first; removeDatabase follows once no copy is held.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name); }
    // Runs `sql`; the server's SQLSTATE when it refuses, empty when it ran.
    QString run(const QString& sql) const
    {
        QSqlDatabase connection = db();
        QSqlQuery query(connection);
        // For QPSQL the native error code is the five-character SQLSTATE, which is compared with
        // InsufficientPrivilege below.
        return query.exec(sql) ? QString() : query.lastError().nativeErrorCode();
    }
    // Gives an invalid QVariant when the query fails or returns no row.
    QVariant value(const QString& sql) const
    {
        QSqlDatabase connection = db();
        QSqlQuery query(connection);
        if (!query.exec(sql) || !query.next())
            return QVariant();
        return query.value(0);
    }

private:
    QString m_name;
};

// PostgreSQL's SQLSTATE for insufficient_privilege.
const QString InsufficientPrivilege = QStringLiteral("42501");

} // namespace

class TestCounterRole : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void verifierIsTheServersOwn();
    void oddNamesAndPasswordsAreRefused_data();
    void oddNamesAndPasswordsAreRefused();
    void counterRoleCannotRewriteTheRecord_data();
    void counterRoleCannotRewriteTheRecord();
    void counterWorksUnderItsRole();
    void recordTimeIsTheServers_data();
    void recordTimeIsTheServers();
    void lockTimeIsTheServers_data();
    void lockTimeIsTheServers();
    void upgradeIsLeftToTheOwner();
    void ownerIsAskedWhereTheShopKeepsAccounts_data();
    void ownerIsAskedWhereTheShopKeepsAccounts();
    // Last: the row it adds can't be taken away again.
    void aSecondRecordRowIsFound();

private:
    // Role and database names come from unique(); the two addresses each add a user= to the same
    // shop database.
    QString m_owner;
    QString m_counter;
    QString m_database;
    QString m_ownerAddress;
    QString m_counterAddress;
    // Owner account name, set by lockTimeIsTheServers when the shop has no accounts yet and needed
    // by ownerIsAskedWhereTheShopKeepsAccounts.
    QString m_boss;
};

void TestCounterRole::initTestCase()
{
    // Without a server every case is skipped, and m_database stays empty, so cleanupTestCase does
    // nothing.
    if (TestDatabase::serverAddress().isEmpty())
        QSKIP("BRIMVALE_TEST_POSTGRES is not set: no PostgreSQL server to test against");
    m_owner = unique("shopowner_");
    m_counter = unique("counter_");
    m_database = unique("roleshop_");
    QString error;
    QVERIFY2(TestDatabase::onMaintenance(
                 QStringLiteral("CREATE ROLE %1 LOGIN CREATEROLE NOSUPERUSER").arg(m_owner), &error),
             qPrintable(error));
    QVERIFY2(TestDatabase::onMaintenance(
                 QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(m_database, m_owner), &error),
             qPrintable(error));
    m_ownerAddress = TestDatabase::serverDatabase(m_database) + QStringLiteral(" user=") + m_owner;
    m_counterAddress = TestDatabase::serverDatabase(m_database) + QStringLiteral(" user=") + m_counter;
    // Builds the shop's schema under the owner's role before any counter role exists.
    CreateServerDatabase(m_ownerAddress);
    const QByteArray answers =
        (CounterPassword + QLatin1Char('\n') + CounterPassword + QLatin1Char('\n')).toUtf8();
    // The shop has no accounts yet, so the two passwords are all the program asks for.
    const Outcome made = runBrimvale(
        {QStringLiteral("--add-counter-role"), m_counter, QStringLiteral("--database"), m_ownerAddress},
        answers);
    QVERIFY2(made.status == 0, qPrintable(made.output));
    // The expected Thai message names the new role.
    QVERIFY2(made.output.contains(QStringLiteral("สร้างบทบาท %1 สำหรับเคาน์เตอร์แล้ว").arg(m_counter)),
             qPrintable(made.output));
    // The command itself is on the record, under the owner's role.
    QCOMPARE(Session(m_ownerAddress)
                 .value(QStringLiteral("Select LogAfter From AuditLog Where LogAction = 'counterroleadd'"))
                 .toString(),
             m_counter);
}

void TestCounterRole::cleanupTestCase()
{
    if (m_database.isEmpty())
        return;
    // The program's own connection is closed first; WITH (FORCE) ends any other sessions still on
    // the database.
    CloseDatabase();
    TestDatabase::onMaintenance(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
    // Roles are dropped after the database, since a role that holds objects or rights in a
    // database cannot be dropped while that database exists; the owner goes last.
    TestDatabase::onMaintenance(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_counter));
    TestDatabase::onMaintenance(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_owner));
}

void TestCounterRole::cleanup()
{
    // Each case opens the program's shared connection under its own role, so the connection is
    // closed after every case.
    CloseDatabase();
}

// What the server keeps for a password it was given in clear is what the command sends instead.
void TestCounterRole::verifierIsTheServersOwn()
{
    const QString probe = unique("probe_");
    // The address has no user=, so the session uses the test server's default login.
    Session super(TestDatabase::serverDatabase(m_database)); // the test server's superuser
    // Makes the server store a SCRAM verifier for the probe's clear password, whatever the
    // server's default.
    QCOMPARE(super.run(QStringLiteral("SET password_encryption = 'scram-sha-256'")), QString());
    QCOMPARE(super.run(QStringLiteral("CREATE ROLE %1 PASSWORD '%2'").arg(probe, CounterPassword)),
             QString());
    // pg_authid is readable only by a superuser, hence this session.
    const QString kept =
        super.value(QStringLiteral("Select rolpassword From pg_authid Where rolname = '%1'").arg(probe))
            .toString();
    super.run(QStringLiteral("DROP ROLE %1").arg(probe));
    // SCRAM-SHA-256$4096:salt$stored:server
    const QString salt = kept.section(QLatin1Char(':'), 1).section(QLatin1Char('$'), 0, 0);
    // E.g. from "SCRAM-SHA-256$4096:SALT$STORED:SERVER", section 1 by ':' is "SALT$STORED", and
    // its first '$' field is "SALT".
    QVERIFY(!salt.isEmpty());
    // The same password and salt must give the identical string: iteration count, salt and both
    // keys.
    QCOMPARE(CounterRole::scramVerifier(CounterPassword, QByteArray::fromBase64(salt.toLatin1())), kept);
    // And the counters' role was given one: it has a password to log in with.
    QVERIFY(
        super.value(QStringLiteral("Select rolpassword From pg_authid Where rolname = '%1'").arg(m_counter))
            .toString()
            .startsWith(QLatin1String("SCRAM-SHA-256$4096:")));
}

void TestCounterRole::oddNamesAndPasswordsAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<bool>("asCounter");
    QTest::addColumn<QString>("says");
    // The password and its repeat, as the program asks for them.
    const QString good = CounterPassword + QLatin1Char('\n') + CounterPassword + QLatin1Char('\n');
    const QString badName = QStringLiteral("ชื่อบทบาท");
    QTest::newRow("quote and statement")
        << QStringLiteral("x\"; DROP TABLE AuditLog; --") << good << false << badName;
    QTest::newRow("quote as a literal") << QStringLiteral("x' OR '1'='1") << good << false << badName;
    // pg_ names are the server's own, public and postgres are taken, and 64 characters is more
    // than the 63 bytes PostgreSQL keeps of an identifier.
    QTest::newRow("server's own prefix") << QStringLiteral("pg_counter") << good << false << badName;
    QTest::newRow("capitals") << QStringLiteral("Counter") << good << false << badName;
    QTest::newRow("space") << QStringLiteral("counter one") << good << false << badName;
    QTest::newRow("digit first") << QStringLiteral("1counter") << good << false << badName;
    QTest::newRow("everyone") << QStringLiteral("public") << good << false << badName;
    QTest::newRow("the superuser") << QStringLiteral("postgres") << good << false << badName;
    QTest::newRow("longer than the server keeps")
        << QString(64, QLatin1Char('c')) << good << false << badName;
    QTest::newRow("Thai") << QStringLiteral("เคาน์เตอร์") << good << false << badName;
    const QString badPassword = QStringLiteral("รหัสผ่านของบทบาท");
    // A unique, well-formed name keeps these rows from failing on the name, so only the password
    // can be refused.
    QTest::newRow("short password") << unique("short_") << QStringLiteral("abc123\nabc123\n") << false
                                    << badPassword;
    QTest::newRow("second answer differs")
        << unique("twice_") << CounterPassword + QStringLiteral("\nother-pass-2\n") << false << badPassword;
    // No input at all: the program meets end of input at the first password prompt.
    QTest::newRow("nothing piped") << unique("empty_") << QString() << false << badPassword;
    QTest::newRow("Thai password") << unique("thai_") << QStringLiteral("รหัสผ่านยาวมาก\nรหัสผ่านยาวมาก\n")
                                   << false << badPassword;
    // The owner role's name already exists and is refused with its own message.
    QTest::newRow("an existing role") << m_owner << good << false << QStringLiteral("มีบทบาทชื่อ");
    // A counter can't give itself a second login with other rights.
    QTest::newRow("made by the counter's role")
        << unique("second_") << good << true << QStringLiteral("ไม่ใช่เจ้าของตารางของร้าน");
}

void TestCounterRole::oddNamesAndPasswordsAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, answers);
    QFETCH(bool, asCounter);
    QFETCH(QString, says);
    Session owner(m_ownerAddress);
    // Counted before and after: a refused command must leave the number of roles unchanged.
    const int roles = owner.value(QStringLiteral("Select count(*) From pg_roles")).toInt();
    const Outcome refused =
        runBrimvale({QStringLiteral("--add-counter-role"), name, QStringLiteral("--database"),
                     asCounter ? m_counterAddress : m_ownerAddress},
                    answers.toUtf8());
    // A non-zero exit, with the expected message somewhere in the merged output.
    QVERIFY2(refused.status != 0, qPrintable(refused.output));
    QVERIFY2(refused.output.contains(says), qPrintable(refused.output));
    QCOMPARE(owner.value(QStringLiteral("Select count(*) From pg_roles")).toInt(), roles);
    // to_regclass takes the folded lowercase name; the table must still be there after the quoting
    // rows.
    QVERIFY(owner.value(QStringLiteral("Select to_regclass('auditlog') Is Not Null")).toBool());
}

void TestCounterRole::counterRoleCannotRewriteTheRecord_data()
{
    // `prepare` is what the owner's role must do first for the attack to go through (the
    // record's own triggers refuse a plain change); the counter's role tries the attack alone.
    QTest::addColumn<QString>("prepare");
    QTest::addColumn<QString>("attack");
    const QString guardsOff = QStringLiteral("ALTER TABLE AuditLog DISABLE TRIGGER USER");
    QTest::newRow("change a payment's row")
        << guardsOff << QStringLiteral("UPDATE AuditLog SET LogAfter = '0.00'");
    QTest::newRow("delete the record's rows") << guardsOff << QStringLiteral("DELETE FROM AuditLog");
    QTest::newRow("empty the record") << guardsOff << QStringLiteral("TRUNCATE AuditLog");
    QTest::newRow("switch every trigger off")
        << QString() << QStringLiteral("ALTER TABLE AuditLog DISABLE TRIGGER ALL");
    QTest::newRow("switch the change guard off")
        << QString() << QStringLiteral("ALTER TABLE AuditLog DISABLE TRIGGER AuditLogKeepUpdate");
    QTest::newRow("drop the delete guard")
        << QString() << QStringLiteral("DROP TRIGGER AuditLogKeepDelete ON AuditLog");
    QTest::newRow("drop the chain") << QString() << QStringLiteral("DROP TRIGGER AuditLogChain ON AuditLog");
    QTest::newRow("drop the record") << QString() << QStringLiteral("DROP TABLE AuditLog");
    QTest::newRow("rename the record")
        << QString() << QStringLiteral("ALTER TABLE AuditLog RENAME TO AuditLogOld");
    QTest::newRow("set the row counter back")
        << QString() << QStringLiteral("SELECT setval(pg_get_serial_sequence('auditlog', 'logid'), 1)");
    QTest::newRow("take the statements")
        << QString() << QStringLiteral("ALTER TABLE Statement OWNER TO CURRENT_USER");
    QTest::newRow("take the record") << QString()
                                     << QStringLiteral("ALTER TABLE AuditLog OWNER TO CURRENT_USER");
    QTest::newRow("replace the chain's function")
        << QString()
        << QStringLiteral("CREATE OR REPLACE FUNCTION AuditLogChain() RETURNS trigger LANGUAGE plpgsql AS"
                          " $$ BEGIN RETURN NEW; END $$");
    QTest::newRow("replace the guards' function")
        << QString()
        << QStringLiteral("CREATE OR REPLACE FUNCTION AuditLogKeep() RETURNS trigger LANGUAGE plpgsql AS"
                          " $$ BEGIN RETURN OLD; END $$");
    QTest::newRow("replace the server's clock")
        << QString()
        << QStringLiteral("CREATE OR REPLACE FUNCTION ServerMoment(given text) RETURNS text LANGUAGE sql AS"
                          " $$ SELECT given $$");
    // %1 becomes the owner role's name in the test, so the counter asks to be made a member of the
    // owner role.
    QTest::newRow("own the record's owner") << QString() << QStringLiteral("GRANT %1 TO CURRENT_USER");
    // Also expected to be refused: the counter may create no function at all, not only none under
    // the record's names.
    QTest::newRow("a function of its own beside the record")
        << QString()
        << QStringLiteral("CREATE FUNCTION public.Elsewhere() RETURNS int LANGUAGE sql AS $$ SELECT 1 $$");
}

void TestCounterRole::counterRoleCannotRewriteTheRecord()
{
    QFETCH(QString, prepare);
    QFETCH(QString, attack);
    Session owner(m_ownerAddress);
    Session counter(m_counterAddress);
    // Only the GRANT row holds %1.
    const QString sql = attack.contains(QLatin1String("%1")) ? attack.arg(m_owner) : attack;
    // Some rows for the attack to reach.
    QCOMPARE(owner.run(QStringLiteral("INSERT INTO AuditLog (LogTime, LogAction, LogOperator, LogHash)"
                                      " VALUES ('2026-03-02 10:00:00', 'login', 'anne', '')")),
             QString());
    // The newest hash, compared at the end to show that no counter statement changed the head of
    // the record.
    const QString head =
        owner.value(QStringLiteral("Select LogHash From AuditLog Order By LogID Desc Limit 1")).toString();
    // The owner's role, as the counters once worked under it: the attack goes through.
    if (!sql.startsWith(QLatin1String("GRANT"))) {
        // Run inside a transaction that is rolled back, so this proves the statement works for the
        // owner while leaving the record as it was. The GRANT row is skipped here because it would
        // grant the owner its own role.
        QCOMPARE(owner.run(QStringLiteral("BEGIN")), QString());
        if (!prepare.isEmpty())
            QCOMPARE(owner.run(prepare), QString());
        QCOMPARE(owner.run(sql), QString());
        QCOMPARE(owner.run(QStringLiteral("ROLLBACK")), QString());
        // A sequence is not rolled back: the counter set back stays so, and must be put right.
        QCOMPARE(owner.run(QStringLiteral("SELECT setval(pg_get_serial_sequence('auditlog', 'logid'),"
                                          " (SELECT max(LogID) FROM AuditLog))")),
                 QString());
    }
    // The counter's role: refused for want of the right, not by a trigger it could switch off.
    QCOMPARE(counter.run(QStringLiteral("BEGIN")), QString());
    // Every row must fail with SQLSTATE 42501 under the counter role.
    QCOMPARE(counter.run(sql), InsufficientPrivilege);
    counter.run(QStringLiteral("ROLLBACK"));
    // The head of the record is still the hash read before.
    QCOMPARE(
        owner.value(QStringLiteral("Select LogHash From AuditLog Order By LogID Desc Limit 1")).toString(),
        head);
    // The counter role owns no table, sequence or other pg_class entry, so it gains no rights
    // through ownership.
    QCOMPARE(counter
                 .value(QStringLiteral("Select count(*) From pg_class c Join pg_roles r On r.oid = c.relowner"
                                       " Where r.rolname = current_user"))
                 .toInt(),
             0);
}

// Every command of the counter's day, under the counter's role, from its start on.
void TestCounterRole::counterWorksUnderItsRole()
{
    const QDateTime opening(QDate::currentDate(), QTime(8, 0));
    // FakeClock sets the program's clock to 08:00 today; the times passed in below come from it.
    FakeClock clock(opening);
    // Every command below runs with the counter role's rights.
    OpenDatabase(m_counterAddress, QString());
    Connection& db = CounterConnection();
    const int rowsBefore = db.selectValue(QStringLiteral("Select count(*) From AuditLog")).toInt();
    // Three check-ins, extra time, two payments, a move, a cancellation and the cash-up make nine
    // commands, and the AuditLog difference below expects nine rows.
    for (const QString& comId : {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")})
        QCOMPARE(WriteCheckIn(db, comId, QString(), QStringLiteral("walk-in ") + comId, 0, opening),
                 RentalResult::Done);
    QVERIFY(AddExtraTime(db, QStringLiteral("01"), opening, 30));
    // 65 minutes later, station 01 is checked out and paid in cash with a discount of 1.
    clock.advanceMinutes(65);
    const std::optional<RentalBill> bill = PrepareCheckOut(db, QStringLiteral("01"), clock.now());
    QVERIFY(bill);
    QVERIFY(RecordPayment(db, *bill, Money::fromBaht(1), PaymentMethod::Cash));
    // Station 02's rental moves to station 05 and is paid there by PromptPay.
    QCOMPARE(MoveRentalRows(db, QStringLiteral("02"), QStringLiteral("05")), RentalResult::Done);
    QVERIFY(CancelRental(db, QStringLiteral("03"), clock.now()));
    const std::optional<RentalBill> moved = PrepareCheckOut(db, QStringLiteral("05"), clock.now());
    QVERIFY(moved);
    QVERIFY(RecordPayment(db, *moved, Money(), PaymentMethod::PromptPay));
    // Float 100 and counted 150; bookHead is what the cash-up returns for checking the record
    // later.
    const CashUp cashUp =
        RecordCashUp(db, clock.now(), Money::fromBaht(100), Money::fromBaht(150), QString());
    QVERIFY(!cashUp.bookHead.isEmpty());
    QCOMPARE(db.selectValue(QStringLiteral("Select count(*) From AuditLog")).toInt() - rowsBefore, 9);
    // verify checks the record up to that head; sound() must hold under the counter's own rights.
    const BookCheck::Outcome checked = BookCheck::verify(db, cashUp.bookHead);
    QVERIFY2(checked.sound(), qPrintable(checked.message()));
    // Closed so that the command-line run below uses a connection of its own.
    CloseDatabase();
    // And the command line's check, under the same role.
    const Outcome verified = runBrimvale({QStringLiteral("--verify-books"), QStringLiteral("--database"),
                                          m_counterAddress, QStringLiteral("--head"), cashUp.bookHead},
                                         {});
    // --verify-books with the same head and nothing piped in must exit 0.
    QVERIFY2(verified.status == 0, qPrintable(verified.output));
}

// The counter's role may add to the record: a statement changed and recorded afresh, as if paid
// again with the changed amounts, is still found.
void TestCounterRole::aSecondRecordRowIsFound()
{
    FakeClock clock(QDateTime(QDate::currentDate(), QTime(9, 0)));
    OpenDatabase(m_counterAddress, QString());
    Connection& db = CounterConnection();
    // Station 10 is checked in at 09:00 today and checked out after 90 minutes, paid in cash with
    // no discount.
    QCOMPARE(WriteCheckIn(db, QStringLiteral("10"), QString(), QStringLiteral("walk-in"), 0, clock.now()),
             RentalResult::Done);
    clock.advanceMinutes(90);
    const std::optional<RentalBill> bill = PrepareCheckOut(db, QStringLiteral("10"), clock.now());
    QVERIFY(bill);
    QVERIFY(RecordPayment(db, *bill, Money(), PaymentMethod::Cash));
    QVERIFY(BookCheck::verify(db).sound());
    // The newest payment row: time, station, statement, before and after texts, and LogStated.
    const QVariantList paid = db.selectRow(
        QStringLiteral("Select LogTime, LogComID, LogStmID, LogBefore, LogAfter, LogStated From AuditLog"
                       " Where LogAction = 'payment' Order By LogID Desc Limit 1"));
    QVERIFY(!paid.isEmpty());
    // LogAfter holds five space-separated fields; field 2 is read as the discount and field 4 as
    // the net.
    QStringList after = paid.at(4).toString().split(QLatin1Char(' '));
    QCOMPARE(after.size(), 5);
    const Money net = *AuditLog::readAmount(after.at(4));
    const Money discount = *AuditLog::readAmount(after.at(2));
    // Moves 1 from net to discount in the text, and the Statement update below makes the same
    // change to the row.
    after[2] = AuditLog::amountText(discount + Money::fromBaht(1));
    after[4] = AuditLog::amountText(net - Money::fromBaht(1));
    // The counter role may update Statement: exactly one row changes.
    QCOMPARE(db.execute(
                 QStringLiteral("Update Statement Set StmDiscAmt = StmDiscAmt + 1, StmNetAmt = StmNetAmt - 1"
                                " Where StmID = ?"),
                 {paid.at(2)}),
             1);
    // The changed statement no longer matches its recorded payment.
    QVERIFY(!BookCheck::verify(db).sound());
    // A fresh payment row with the changed amounts, timed by LogStated when set and by LogTime
    // otherwise.
    db.execute(
        QStringLiteral("Insert Into AuditLog (LogTime, LogAction, LogComID, LogStmID, LogBefore, LogAfter)"
                       " Values (?, 'payment', ?, ?, ?, ?)"),
        {paid.at(5).toString().isEmpty() ? paid.at(0) : paid.at(5), paid.at(1), paid.at(2), paid.at(3),
         after.join(QLatin1Char(' '))});
    const BookCheck::Outcome checked = BookCheck::verify(db);
    QVERIFY2(!checked.sound(), qPrintable(checked.message()));
    // Still not sound even with the new row, and the message names the statement ID.
    QVERIFY2(checked.message().contains(paid.at(2).toString()), qPrintable(checked.message()));
}

void TestCounterRole::recordTimeIsTheServers_data()
{
    QTest::addColumn<bool>("asCounter");
    QTest::addColumn<QString>("session");
    // The owner's role could rewrite the books anyway; it keeps its own clock.
    QTest::newRow("owner's role") << false << QString();
    QTest::newRow("counter's role") << true << QString();
    // The session time zone is set on the program's own connection, to show that it does not move
    // the stored time.
    QTest::newRow("counter's role in another time zone")
        << true << QStringLiteral("SET TimeZone = 'Pacific/Kiritimati'");
}

void TestCounterRole::recordTimeIsTheServers()
{
    QFETCH(bool, asCounter);
    QFETCH(QString, session);
    // A counter whose clock is decades off.
    const QDateTime farOff(QDate(1990, 1, 1), QTime(3, 4, 5));
    FakeClock clock(farOff);
    OpenDatabase(asCounter ? m_counterAddress : m_ownerAddress, QString());
    Connection& db = CounterConnection();
    // The SET runs on SharedConnection(), so the zone holds for the session the program writes
    // through.
    if (!session.isEmpty())
        QVERIFY(QSqlQuery(SharedConnection()).exec(session));
    // Each row uses its own station (06 owner, 07 counter, 08 counter in the other zone), so each
    // finds only its own check-in.
    const QString stationAt = QStringLiteral("0%1").arg(asCounter ? (session.isEmpty() ? 7 : 8) : 6);
    QCOMPARE(WriteCheckIn(db, stationAt, QString(), QStringLiteral("walk-in"), 0, farOff),
             RentalResult::Done);
    // A row sent with a time and a link of the counter's own making gets the server's all the same.
    if (asCounter) {
        // A station 09 row written directly, with the counter's far-off time and a made-up
        // 64-character hash.
        db.execute(QStringLiteral("Insert Into AuditLog (LogTime, LogAction, LogComID, LogHash)"
                                  " Values (?, 'checkin', '09', ?)"),
                   {toDbMoment(farOff), QString(64, QLatin1Char('a'))});
    }
    CloseDatabase();
    Session owner(m_ownerAddress);
    // The server's clock in the same text form as LogTime, read through the owner's session.
    const QDateTime server = fromDbMoment(
        owner.value(QStringLiteral("Select to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS')")));
    QSqlDatabase ownerDb = owner.db();
    QSqlQuery rows(ownerDb);
    // Matches this row's station and every station 09 row so far. The owner row comes first in the
    // data, before any 09 row exists, and its exact-time check relies on that.
    QVERIFY(rows.prepare(QStringLiteral("Select LogTime From AuditLog Where LogComID In (?, '09')"
                                        " And LogAction = 'checkin' Order By LogID")));
    rows.addBindValue(stationAt);
    QVERIFY(rows.exec());
    int seen = 0;
    while (rows.next()) {
        const QDateTime logged = fromDbMoment(rows.value(0));
        ++seen;
        // Counter rows must carry the server's time within an hour: far from the stale clock and
        // not shifted by the session zone. Owner rows keep the counter's time exactly.
        if (asCounter)
            QVERIFY2(qAbs(logged.secsTo(server)) < 3600, qPrintable(rows.value(0).toString()));
        else
            QCOMPARE(logged, farOff);
    }
    QVERIFY(seen >= 1);
    // The hash covers the time the server set: the chain still holds.
    OpenDatabase(m_counterAddress, QString());
    // The chain is checked under the counter role after reopening.
    const BookCheck::Outcome checked = BookCheck::verify(CounterConnection());
    QVERIFY2(checked.sound(), qPrintable(checked.message()));
}

void TestCounterRole::lockTimeIsTheServers_data()
{
    QTest::addColumn<bool>("asCounter");
    // Under the owner's role a counter's clock set ahead still lifts a lock: what the counter's
    // role is for.
    QTest::newRow("owner's role") << false;
    QTest::newRow("counter's role") << true;
}

void TestCounterRole::lockTimeIsTheServers()
{
    QFETCH(bool, asCounter);
    const QString name = unique("anne_");
    const QString password = QStringLiteral("anne-password");
    // The fake clock starts at the real current time, so it matches the server's clock until it is
    // advanced.
    FakeClock clock(QDateTime::currentDateTime());
    OpenDatabase(asCounter ? m_counterAddress : m_ownerAddress, QString());
    Connection& db = CounterConnection();
    // The first account made is the owner's, kept in m_boss for a later case; the second data row
    // finds accounts already there.
    if (!Accounts::anyAccounts(db)) {
        m_boss = unique("boss_");
        QVERIFY(!Accounts::create(db, m_boss, QStringLiteral("boss-password"), Role::Owner));
    }
    // create returns nothing on success.
    QVERIFY(!Accounts::create(db, name, password, Role::Staff));
    // TriesBeforeLock wrong passwords lock the staff account.
    for (int i = 0; i < Accounts::TriesBeforeLock; ++i)
        QVERIFY(!Accounts::logIn(db, name, QStringLiteral("wrong-password"), clock.now()).account);
    // The counter's clock six minutes on.
    clock.advanceMinutes(6);
    // Under the owner role the counter's clock, six minutes on, lets the right password in. The
    // counter role goes by the server's clock, which has not moved, so the lock holds.
    QCOMPARE(bool(Accounts::logIn(db, name, password, clock.now()).account), !asCounter);
}

void TestCounterRole::upgradeIsLeftToTheOwner()
{
    Session owner(m_ownerAddress);
    // Set back to 11 so that the counter role meets a database that needs an upgrade.
    QCOMPARE(owner.run(QStringLiteral("Update SchemaVersion Set Version = 11")), QString());
    // OpenDatabase must throw DatabaseError, with Thai messages naming the counter role and
    // pointing to the database owner's role.
    try {
        OpenDatabase(m_counterAddress, QString());
        QFAIL("a counter's role started on a database of an older version");
    } catch (const DatabaseError& error) {
        QVERIFY2(
            error.message().contains(QStringLiteral("บทบาท %1 ของเคาน์เตอร์ปรับรุ่นฐานข้อมูลไม่ได้").arg(m_counter)),
            qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("บทบาทเจ้าของฐานข้อมูล")), qPrintable(error.message()));
    }
    // The refused upgrade leaves the schema number at 11.
    QCOMPARE(owner.value(QStringLiteral("Select max(Version) From SchemaVersion")).toInt(), 11);
    // Put back to the current number so that later cases can open the database.
    QCOMPARE(owner.run(QStringLiteral("Update SchemaVersion Set Version = %1").arg(Schema::CurrentVersion)),
             QString());
}

void TestCounterRole::ownerIsAskedWhereTheShopKeepsAccounts_data()
{
    QTest::addColumn<QString>("ownerPassword");
    QTest::addColumn<bool>("made");
    QTest::newRow("the owner's password") << QStringLiteral("boss-password") << true;
    QTest::newRow("a wrong one") << QStringLiteral("guess-password") << false;
}

// All four answers piped through the one reader: the owner's name and password, then the role's
// password twice.
void TestCounterRole::ownerIsAskedWhereTheShopKeepsAccounts()
{
    QFETCH(QString, ownerPassword);
    QFETCH(bool, made);
    // Set by lockTimeIsTheServers, which must run first. With accounts in the shop, the program
    // asks for an owner's name and password before the role's passwords.
    QVERIFY(!m_boss.isEmpty());
    const QString role = unique("night_");
    const QString answers = m_boss + QLatin1Char('\n') + ownerPassword + QLatin1Char('\n') + CounterPassword +
                            QLatin1Char('\n') + CounterPassword + QLatin1Char('\n');
    const Outcome outcome = runBrimvale(
        {QStringLiteral("--add-counter-role"), role, QStringLiteral("--database"), m_ownerAddress},
        answers.toUtf8());
    Session owner(m_ownerAddress);
    // The exit status and whether the role exists must both follow whether the owner's password
    // was right.
    QCOMPARE(outcome.status == 0, made);
    QCOMPARE(
        owner.value(QStringLiteral("Select count(*) From pg_roles Where rolname = '%1'").arg(role)).toInt(),
        made ? 1 : 0);
    if (made) {
        // The audit row's operator is the owner account that signed in.
        QCOMPARE(
            owner
                .value(QStringLiteral("Select LogOperator From AuditLog Where LogAction = 'counterroleadd'"
                                      " And LogAfter = '%1'")
                           .arg(role))
                .toString(),
            m_boss);
        // DROP OWNED acts on one database at a time, so it runs in both the maintenance database
        // and the shop's before the role is dropped.
        TestDatabase::onMaintenance(QStringLiteral("DROP OWNED BY %1").arg(role));
        Session(TestDatabase::serverDatabase(m_database)).run(QStringLiteral("DROP OWNED BY %1").arg(role));
        TestDatabase::onMaintenance(QStringLiteral("DROP ROLE %1").arg(role));
    } else {
        // The refused attempt is logged as 'refused', with the command and the role name.
        QCOMPARE(owner
                     .value(QStringLiteral("Select LogAfter From AuditLog Where LogAction = 'refused'"
                                           " Order By LogID Desc Limit 1"))
                     .toString(),
                 QStringLiteral("--add-counter-role ") + role);
    }
}

// A console test application with no GUI.
QTEST_GUILESS_MAIN(TestCounterRole)
#include "tst_counterrole.moc"
