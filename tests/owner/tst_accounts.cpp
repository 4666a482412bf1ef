/*
 * Checks the account rules of the domain layer, each test against its own fresh TestDatabase. The
 * rules covered are creating accounts and the refusals it gives, keeping at least one owner, login
 * answers that read the same for unknown names and wrong passwords, the lock after repeated wrong
 * passwords and how time or a password reset lifts it, the stored discount limit as Permissions
 * applies it, and a session that ends when its account is deleted from another connection. Most
 * tests call addBoss first, because staff cannot be created while no owner exists. Times come from
 * the fixed Now or a FakeClock, so the lock can be stepped second by second.
 */
#include "domain/accounts.h"
#include "domain/operatorsession.h"
#include "domain/permissions.h"
#include "store/connection.h"
#include "support/fakeclock.h"
#include "support/testdatabase.h"

#include <QTest>

namespace {
// A fixed moment handed to logIn, so lock timing never depends on the wall clock.
const QDateTime Now(QDate(2024, 3, 1), QTime(9, 0, 0));
const QString Boss = QStringLiteral("boss");
const QString BossPassword = QStringLiteral("owner-secret");

// A failing compare here marks the test failed but returns only from this helper, so the calling
// test goes on.
void addBoss()
{
    // create gives std::nullopt on success and the refusal text otherwise; the other tests rely on
    // this through value_or(QString()).
    QCOMPARE(Accounts::create(CounterConnection(), Boss, BossPassword, Role::Owner), std::nullopt);
}
} // namespace

class TestAccounts : public QObject
{
    Q_OBJECT
private slots:
    void createRefusesBadInput_data();
    void createRefusesBadInput();
    void theLastOwnerStays();
    void unknownNameAndWrongPasswordReadAlike();
    void fiveWrongPasswordsLockForFiveMinutes();
    void resetPasswordLiftsTheLock();
    void discountLimit_data();
    void discountLimit();
    void deletedAccountIsNoLongerValid();
};

// Password length is counted in characters, not bytes: the seven Thai characters are refused just
// as the seven Latin ones are, and eight are accepted. Names are compared after trimming, so "
// boss " collides with the existing "boss".
void TestAccounts::createRefusesBadInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("refusal");
    // The role travels as an int column and is turned back into Role when the row is used.
    const int staff = int(Role::Staff);
    QTest::newRow("empty password") << "anne"
                                    << "" << staff << Accounts::PasswordTooShort;
    QTest::newRow("one character") << "anne"
                                   << "x" << staff << Accounts::PasswordTooShort;
    QTest::newRow("one Thai character") << "anne"
                                        << "ก" << staff << Accounts::PasswordTooShort;
    QTest::newRow("seven characters") << "anne"
                                      << "abcdefg" << staff << Accounts::PasswordTooShort;
    QTest::newRow("seven Thai characters") << "anne"
                                           << "รหัสลับ" << staff << Accounts::PasswordTooShort;
    QTest::newRow("blank name") << "  "
                                << "secret-pw" << staff << Accounts::NameMissing;
    QTest::newRow("name taken") << "boss"
                                << "secret-pw" << staff << Accounts::NameTaken;
    QTest::newRow("name taken with blanks") << " boss "
                                            << "secret-pw" << int(Role::Owner) << Accounts::NameTaken;
    QTest::newRow("eight characters") << "anne"
                                      << "abcdefgh" << staff << QString();
    QTest::newRow("Thai name and password") << "สมศรี"
                                            << "รหัสลับของฉัน" << staff << QString();
}

void TestAccounts::createRefusesBadInput()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, role);
    QFETCH(QString, refusal);
    TestDatabase db;
    // Without an owner every staff row would be refused with OwnerFirst instead of the refusal the
    // row expects.
    addBoss();
    // Counting before and after shows that a refusal leaves the table untouched and a success adds
    // exactly one row.
    const int before = db.count(QStringLiteral("Account"));
    QCOMPARE(Accounts::create(CounterConnection(), name, password, Role(role)).value_or(QString()), refusal);
    QCOMPARE(db.count(QStringLiteral("Account")), before + (refusal.isEmpty() ? 1 : 0));
    // Only the Argon2id hash is kept, never the password.
    QCOMPARE(db.count(QStringLiteral("Account"), QStringLiteral("AccHash Not Like '$argon2id$%'")), 0);
    // Only passwords of six or more characters are searched for inside the hash, because under
    // LIKE '%…%' an empty or one-character password would match almost any hash text.
    if (password.size() >= 6)
        QCOMPARE(db.count(QStringLiteral("Account"), QStringLiteral("AccHash Like ?"),
                          {QVariant(QLatin1Char('%') + password + QLatin1Char('%'))}),
                 0);
}

// Walks through the owner rule: staff before any owner gets OwnerFirst; the only owner can be
// neither removed nor demoted; once anne is promoted, boss may go and anne becomes the last owner
// in turn.
void TestAccounts::theLastOwnerStays()
{
    TestDatabase db;
    Connection& c = CounterConnection();
    // Staff alone could never reach the owner's commands.
    QCOMPARE(Accounts::create(c, QStringLiteral("anne"), QStringLiteral("anne-secret"), Role::Staff),
             Accounts::OwnerFirst);
    addBoss();
    QCOMPARE(Accounts::create(c, QStringLiteral("anne"), QStringLiteral("anne-secret"), Role::Staff),
             std::nullopt);
    QCOMPARE(Accounts::remove(c, Boss), Accounts::LastOwner);
    QCOMPARE(Accounts::setRole(c, Boss, Role::Staff), Accounts::LastOwner);
    QCOMPARE(Accounts::remove(c, QStringLiteral("nobody")), Accounts::NotFound);
    QCOMPARE(Accounts::setRole(c, QStringLiteral("anne"), Role::Owner), std::nullopt);
    QCOMPARE(Accounts::remove(c, Boss), std::nullopt);
    QCOMPARE(Accounts::remove(c, QStringLiteral("anne")), Accounts::LastOwner);
    QCOMPARE(Accounts::list(c).size(), 1);
    QCOMPARE(Accounts::list(c).first().role, Role::Owner);
}

void TestAccounts::unknownNameAndWrongPasswordReadAlike()
{
    TestDatabase db;
    addBoss();
    Connection& c = CounterConnection();
    // A wrong password for a real name and a right password for an unknown name must come back
    // with the same message and no account.
    const Accounts::LoginResult wrong = Accounts::logIn(c, Boss, QStringLiteral("guess"), Now);
    const Accounts::LoginResult unknown = Accounts::logIn(c, QStringLiteral("ghost"), BossPassword, Now);
    QVERIFY(!wrong.account && !unknown.account);
    QCOMPARE(wrong.message, Accounts::WrongLogin);
    QCOMPARE(unknown.message, wrong.message);
    const Accounts::LoginResult right = Accounts::logIn(c, Boss, BossPassword, Now);
    QVERIFY(right.account);
    QCOMPARE(right.account->role, Role::Owner);
}

void TestAccounts::fiveWrongPasswordsLockForFiveMinutes()
{
    TestDatabase db;
    addBoss();
    FakeClock clock(Now);
    Connection& c = CounterConnection();
    // The loop makes TriesBeforeLock − 1 wrong tries, one short of the lock. With a limit of five,
    // that is four wrong tries, then a success that restarts the count, then four more plus the
    // one below, which makes five in a row.
    for (int i = 1; i < Accounts::TriesBeforeLock; ++i)
        QCOMPARE(Accounts::logIn(c, Boss, QStringLiteral("wrong"), clock.now()).message,
                 Accounts::WrongLogin);
    // A right password in between starts the count again.
    QVERIFY(Accounts::logIn(c, Boss, BossPassword, clock.now()).account);
    for (int i = 1; i < Accounts::TriesBeforeLock; ++i)
        QCOMPARE(Accounts::logIn(c, Boss, QStringLiteral("wrong"), clock.now()).message,
                 Accounts::WrongLogin);
    QCOMPARE(Accounts::logIn(c, Boss, QStringLiteral("wrong"), clock.now()).message, Accounts::WrongLogin);
    // Locked: even the right password is turned away until five minutes have passed, in the words
    // of a wrong one, so that nobody learns which names exist or are locked.
    const Accounts::LoginResult locked = Accounts::logIn(c, Boss, BossPassword, clock.now());
    QVERIFY(!locked.account);
    QCOMPARE(locked.message, Accounts::WrongLogin);
    QCOMPARE(Accounts::logIn(c, QStringLiteral("ghost"), BossPassword, clock.now()).message, locked.message);
    // The lock still holds 299 seconds later and ends at exactly 300.
    clock.advanceSeconds(5 * 60 - 1);
    QCOMPARE(Accounts::logIn(c, Boss, BossPassword, clock.now()).message, Accounts::WrongLogin);
    clock.advanceSeconds(1);
    QVERIFY(Accounts::logIn(c, Boss, BossPassword, clock.now()).account);
    // After a successful login, a single wrong password gives only the ordinary message, so the
    // count has started again.
    QCOMPARE(Accounts::logIn(c, Boss, QStringLiteral("wrong"), clock.now()).message, Accounts::WrongLogin);
}

void TestAccounts::resetPasswordLiftsTheLock()
{
    TestDatabase db;
    addBoss();
    Connection& c = CounterConnection();
    QCOMPARE(Accounts::create(c, QStringLiteral("anne"), QStringLiteral("old-secret"), Role::Staff),
             std::nullopt);
    // TriesBeforeLock wrong tries in a row lock anne before the reset.
    for (int i = 0; i < Accounts::TriesBeforeLock; ++i)
        Accounts::logIn(c, QStringLiteral("anne"), QStringLiteral("wrong"), Now);
    // "seven-7" is seven characters, one short of the minimum, so the reset is refused and the old
    // hash stays.
    QCOMPARE(Accounts::resetPassword(c, QStringLiteral("anne"), QStringLiteral("seven-7")),
             Accounts::PasswordTooShort);
    // The new password works even though anne was locked, so a successful reset also clears the
    // lock.
    QCOMPARE(Accounts::resetPassword(c, QStringLiteral("anne"), QStringLiteral("new-secret")), std::nullopt);
    QCOMPARE(Accounts::logIn(c, QStringLiteral("anne"), QStringLiteral("old-secret"), Now).message,
             Accounts::WrongLogin);
    QVERIFY(Accounts::logIn(c, QStringLiteral("anne"), QStringLiteral("new-secret"), Now).account);
    QCOMPARE(Accounts::resetPassword(c, QStringLiteral("ghost"), QStringLiteral("new-secret")),
             Accounts::NotFound);
}

// A limit is either baht or a percentage of the rent. For example, 10 percent of 35 allows 3.5,
// and 33.33 percent of 0.01 is 0.003333, which becomes 0.0033. The last row checks that 100
// percent of the largest rent comes back whole.
void TestAccounts::discountLimit_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QString>("rent");
    QTest::addColumn<QString>("largest");
    QTest::newRow("baht") << "10" << false << "35"
                          << "10";
    QTest::newRow("ten percent") << "10" << true << "35"
                                 << "3.5";
    QTest::newRow("percent rounds down") << "33.33" << true << "0.01"
                                         << "0.0033";
    QTest::newRow("whole rent") << "100" << true << "47.25"
                                << "47.25";
    QTest::newRow("largest rent") << "100" << true << "99999999999.99"
                                  << "99999999999.99";
}

void TestAccounts::discountLimit()
{
    QFETCH(QString, limit);
    QFETCH(bool, percent);
    QFETCH(QString, rent);
    QFETCH(QString, largest);
    TestDatabase db;
    // The saved limit is read back before use, so the tests compare what the database returns, not
    // the value in memory.
    const DiscountLimit saved{*Money::parse(limit), percent};
    QCOMPARE(Accounts::setDiscountLimit(CounterConnection(), saved), std::nullopt);
    const std::optional<DiscountLimit> read = Accounts::discountLimit(CounterConnection());
    QVERIFY(read);
    QCOMPARE(read->amount, saved.amount);
    QCOMPARE(read->percent, percent);
    const Money most = *Money::parse(largest);
    QCOMPARE(Permissions::largestDiscount(*Money::parse(rent), *read), most);
    // Staff may give exactly the largest discount; one Money unit more is refused. The owner is
    // not held to the limit at all.
    QVERIFY(!Permissions::discountRefusal(Role::Staff, most, *Money::parse(rent), read));
    QVERIFY(Permissions::discountRefusal(Role::Staff, most + Money::fromUnits(1), *Money::parse(rent), read));
    QVERIFY(
        !Permissions::discountRefusal(Role::Owner, most + Money::fromUnits(1), *Money::parse(rent), read));
}

void TestAccounts::deletedAccountIsNoLongerValid()
{
    TestDatabase db;
    Connection& c = CounterConnection();
    // With no accounts in the table, the session counts as valid and acts as an owner.
    QVERIFY(OperatorSession::stillValid(c));
    QCOMPARE(OperatorSession::current().role, Role::Owner);
    addBoss();
    // Accounts exist and nobody signed in: a login is asked for.
    QVERIFY(!OperatorSession::stillValid(c));
    // Nobody is signed in, so current() falls back to the staff role.
    QCOMPARE(OperatorSession::current().role, Role::Staff);
    QCOMPARE(Accounts::create(c, QStringLiteral("anne"), QStringLiteral("anne-secret"), Role::Staff),
             std::nullopt);
    OperatorSession::begin(c, *Accounts::find(c, QStringLiteral("anne")));
    QCOMPARE(c.operatorName(), QStringLiteral("anne"));
    QVERIFY(OperatorSession::stillValid(c));
    {
        // Another counter deletes the account.
        const std::unique_ptr<Connection> other = OpenConnection(db.path(), QStringLiteral("other-counter"));
        // The other connection is closed at the end of this scope, before the check below runs on
        // the counter's own connection.
        QCOMPARE(Accounts::remove(*other, QStringLiteral("anne")), std::nullopt);
    }
    QVERIFY(!OperatorSession::stillValid(c));
    // Failing the check also clears the operator name on the connection.
    QCOMPARE(c.operatorName(), QString());
    // The session is process-wide, so it is cleared here to keep it out of later tests.
    OperatorSession::clear(c);
}

// QTEST_GUILESS_MAIN is used because these tests open no widgets.
QTEST_GUILESS_MAIN(TestAccounts)
#include "tst_accounts.moc"
