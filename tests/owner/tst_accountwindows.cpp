/*
 * Drives the desk windows to check what each kind of operator may do and how sign-in works. It
 * covers a command table tried with no accounts, as owner and as staff, discounts larger than the
 * rent, the first login and switching operator, signing in again after the account was deleted
 * elsewhere, the account-making window, logout, and the operator line. SignedIn puts accounts into
 * the table and begins a session for one test, and clears the session when destroyed.
 * ScriptedMessages collects the texts shown and supplies answers to questions. dialogsOpenedBy and
 * loginAnswers act for the operator at dialogs. cleanup fails any test that leaves a window open.
 */
#include "desk/board/frmpaycom.h"
#include "desk/board/frmrent.h"
#include "desk/board/windowlinks.h"
#include "desk/members/frmmember.h"
#include "desk/owner/frmaccounts.h"
#include "desk/owner/frmlogin.h"
#include "desk/reports/frmreport.h"
#include "domain/accounts.h"
#include "domain/members.h"
#include "domain/operatorsession.h"
#include "domain/permissions.h"
#include "members/windowtesting.h"
#include "store/connection.h"
#include "store/database.h"
#include "support/fakeclock.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// A fixed time for FakeClock and for the bills' check-in and check-out.
const QDateTime Now(QDate(2024, 3, 1), QTime(9, 0, 0));

// The counter's operator for one test; the shop without accounts when `role` is empty.
class SignedIn
{
public:
    // With an empty role nothing is inserted, which leaves the shop without accounts.
    explicit SignedIn(const QString& role)
    {
        if (role.isEmpty())
            return;
        // The table tests what each role may do, not the login: a stand-in hash will do.
        CounterConnection().execute(QStringLiteral(
            "Insert Into Account (AccName, AccHash, AccRole) Values ('boss', 'x', 'O'), ('anne', 'x', 'S')"));
        // Both rows go in for either role, so an owner always exists next to the staff member. Any
        // non-empty role other than "owner" signs in anne as staff.
        OperatorSession::begin(CounterConnection(), role == QLatin1String("owner")
                                                        ? Account{QStringLiteral("boss"), Role::Owner}
                                                        : Account{QStringLiteral("anne"), Role::Staff});
    }
    // Clears the session even when SignedIn added nothing, because a login during the test can
    // begin a session of its own.
    ~SignedIn() { OperatorSession::clear(CounterConnection()); }
};

// Runs `command` and gives the object name of each dialog it opened, closing it.
QStringList dialogsOpenedBy(const std::function<void()>& command)
{
    QStringList opened;
    // The command's dialog runs its own event loop, so this stack timer keeps firing during it.
    // Every 20 ms it records the object name of the active modal dialog and rejects it, which
    // hands control back to the command. Modal widgets that are not QDialogs are ignored, and a
    // command that opens nothing gives an empty list.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened << dialog->objectName();
            dialog->reject();
        }
    });
    closer.start();
    command();
    return opened;
}

// Logs in on each login dialog with the next name and password; cancels when none is left.
FrmRent::DialogRunner loginAnswers(QList<QPair<QString, QString>>* answers, QStringList* seen)
{
    // The returned runner is installed with setDialogRunner, so dialogs come to it instead of to
    // dialogsOpenedBy's timer. It records every dialog and acts only on FrmLogin. Each click on
    // cmdOk tries one name and password pair, until one sets SelectedFlag or the pairs run out.
    // The lists are held by pointer so a test can refill answers between commands, and they must
    // outlive the window's use of the runner.
    return [answers, seen](QDialog& dialog) {
        seen->append(dialog.objectName());
        auto* login = qobject_cast<FrmLogin*>(&dialog);
        if (!login)
            return;
        while (!answers->isEmpty() && !login->SelectedFlag) {
            const auto [name, password] = answers->takeFirst();
            login->nameField()->setText(name);
            login->passwordField()->setText(password);
            QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);
        }
    };
}
// The owner "boss" and the staff member "anne", each with the password "<name>-secret".
bool createOwnerAndStaff(Connection& c)
{
    // create returns nullopt on success, so each negation is true when the account was made. The
    // owner comes first because staff alone is refused, and && stops at the first refusal.
    return !Accounts::create(c, QStringLiteral("boss"), QStringLiteral("boss-secret"), Role::Owner) &&
           !Accounts::create(c, QStringLiteral("anne"), QStringLiteral("anne-secret"), Role::Staff);
}

} // namespace

class TestAccountWindows : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void rolesAndCommands_data();
    void rolesAndCommands();
    void discountAboveRent_data();
    void discountAboveRent();
    void shopWithoutAccountsAsksNobody();
    void loginAndSwitchOperator();
    void deletedAccountSignsInAgain();
    void addingAnAccount_data();
    void addingAnAccount();
    void logOutLeavesTheCounterToTheNext();
    void operatorLineOnlyForSomeone_data();
    void operatorLineOnlyForSomeone();
};

void TestAccountWindows::cleanup()
{
    // A test that leaves any window open fails here.
    QCOMPARE(openWindows(), QStringList());
}

void TestAccountWindows::rolesAndCommands_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("allowed");
    struct Row {
        const char* command;
        bool staff;
    };
    // Owner-only commands first, then what staff keep.
    const Row rows[] = {
        {"Setup", false},      {"MemberType", false},         {"Accounts", false}, {"DeleteMember", false},
        {"CashUpList", false}, {"DiscountAboveLimit", false}, {"Find", true},      {"Report", true},
        {"CashUp", true},      {"DiscountWithinLimit", true}};
    for (const Row& row : rows) {
        const QString command = QString::fromLatin1(row.command);
        QTest::addRow("no accounts, %s", row.command) << QString() << command << true;
        QTest::addRow("owner, %s", row.command) << QStringLiteral("owner") << command << true;
        QTest::addRow("staff, %s", row.command) << QStringLiteral("staff") << command << row.staff;
    }
}

void TestAccountWindows::rolesAndCommands()
{
    QFETCH(QString, role);
    QFETCH(QString, command);
    QFETCH(bool, allowed);
    TestDatabase db;
    // Member 00001 exists for DeleteMember, and the limit of 10 percent is used by the two
    // Discount commands.
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 10);
    db.addMember(QStringLiteral("00001"), QStringLiteral("สมาชิก"), QStringLiteral("00"));
    QCOMPARE(Accounts::setDiscountLimit(CounterConnection(), DiscountLimit{Money::fromBaht(10), true}),
             std::nullopt);
    FakeClock clock(Now);
    ScriptedMessages messages;
    SignedIn who(role);

    bool done = false;
    // Each branch judges "done" by what the command visibly does: the member is gone, the report
    // opens exactly FrmCashUpList, the payment is accepted, or the FrmRent action opens exactly
    // one dialog.
    if (command == QLatin1String("DeleteMember")) {
        frmMember window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        WindowTesting::makeCurrent(window, 0);
        WindowTesting::press(&window, Qt::Key_F4);
        // Row 0 is made current and F4 pressed; the command counts as done when member 00001 can
        // no longer be found.
        done = !Members::find(CounterConnection(), QStringLiteral("00001"));
    } else if (command == QLatin1String("CashUpList")) {
        FrmReport report(QStringLiteral("shop"));
        WindowLinks::connectReport(report, QStringLiteral("shop"));
        done = dialogsOpenedBy([&report] {
                   report.findChild<QAction*>(QStringLiteral("CashUps"))->trigger();
               }) == QStringList{QStringLiteral("FrmCashUpList")};
    } else if (command.startsWith(QLatin1String("Discount"))) {
        // Ten percent of a rent of 100 baht.
        FrmPayCom pay;
        // A rent of 100 baht with the 10 percent limit: a discount of 10 is within it and 11 is
        // above it.
        RentalBill bill;
        bill.comId = QStringLiteral("COM01");
        bill.custName = QStringLiteral("walk-in");
        bill.checkIn = Now.addSecs(-3600);
        bill.checkOut = Now;
        bill.rent = Money::fromBaht(100);
        pay.setBill(QStringLiteral("com-01"), bill);
        pay.findChild<QLineEdit*>(QStringLiteral("txtDiscount"))
            ->setText(command == QLatin1String("DiscountAboveLimit") ? QStringLiteral("11")
                                                                     : QStringLiteral("10"));
        QTest::mouseClick(pay.findChild<QPushButton*>(QStringLiteral("CmdPayOK")), Qt::LeftButton);
        // SelectedFlag is set only when the payment is accepted.
        done = pay.SelectedFlag;
    } else {
        FrmRent window;
        window.load();
        // The action is looked up by the command's own name, so every row name must match an
        // action's object name in FrmRent.
        QAction* action = window.findChild<QAction*>(command);
        QVERIFY(action);
        const QStringList opened = dialogsOpenedBy([action] { action->trigger(); });
        done = opened.size() == 1;
    }
    QCOMPARE(done, allowed);
    const QStringList texts = messages.texts();
    const bool toldOwnerOnly = std::any_of(texts.cbegin(), texts.cend(), [](const QString& text) {
        return text.contains(Accounts::roleText(Role::Owner));
    });
    QCOMPARE(toldOwnerOnly, !allowed);
}

void TestAccountWindows::discountAboveRent_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("rent");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<int>("answer"); // to the owner's question, when one comes
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("paid");
    // The staff's limit is 10 baht: 5 is within it, but not within a rent of nothing.
    QTest::newRow("staff, 5 off a rent of 0") << "staff"
                                              << "0"
                                              << "5" << 0 << false << false;
    QTest::newRow("staff, 25 off 20") << "staff"
                                      << "20"
                                      << "25" << 0 << false << false;
    QTest::newRow("staff, the whole rent off") << "staff"
                                               << "8"
                                               << "8" << 0 << false << true;
    QTest::newRow("owner, 5 off 0, confirmed") << "owner"
                                               << "0"
                                               << "5" << int(Messages::Yes) << true << true;
    QTest::newRow("owner, 5 off 0, not confirmed") << "owner"
                                                   << "0"
                                                   << "5" << int(Messages::No) << true << false;
    QTest::newRow("owner, within the rent") << "owner"
                                            << "20"
                                            << "20" << 0 << false << true;
    QTest::newRow("no accounts, 5 off 0") << ""
                                          << "0"
                                          << "5" << 0 << false << true;
}

void TestAccountWindows::discountAboveRent()
{
    QFETCH(QString, role);
    QFETCH(QString, rent);
    QFETCH(QString, discount);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, paid);
    TestDatabase db;
    QCOMPARE(Accounts::setDiscountLimit(CounterConnection(), DiscountLimit{Money::fromBaht(10), false}),
             std::nullopt);
    FakeClock clock(Now);
    ScriptedMessages messages;
    if (asked)
        messages.answer(Messages::Answer(answer));
    SignedIn who(role);
    FrmPayCom pay;
    RentalBill bill;
    bill.comId = QStringLiteral("COM01");
    bill.custName = QStringLiteral("walk-in");
    bill.checkIn = Now.addSecs(-60);
    bill.checkOut = Now;
    bill.rent = *Money::parse(rent);
    pay.setBill(QStringLiteral("com-01"), bill);
    pay.findChild<QLineEdit*>(QStringLiteral("txtDiscount"))->setText(discount);
    QTest::mouseClick(pay.findChild<QPushButton*>(QStringLiteral("CmdPayOK")), Qt::LeftButton);
    QCOMPARE(pay.SelectedFlag, paid);
    QCOMPARE(messages.questions().size(), asked ? 1 : 0);
    if (asked)
        QVERIFY2(messages.questions().first().contains(QStringLiteral("ติดลบ")),
                 qPrintable(messages.texts().join(QLatin1Char('|'))));
    // A refused staff discount must come with an error naming the rent limit.
    if (role == QLatin1String("staff") && !paid)
        QVERIFY2(messages.errors().value(0).contains(QStringLiteral("ต้องไม่เกินค่าเช่า")),
                 qPrintable(messages.texts().join(QLatin1Char('|'))));
    // An accepted payment keeps the discount exactly as it was typed.
    if (paid)
        QCOMPARE(pay.retDiscount, *Money::parse(discount));
}

void TestAccountWindows::shopWithoutAccountsAsksNobody()
{
    TestDatabase db;
    ScriptedMessages messages;
    FrmRent window;
    window.load();
    QStringList seen;
    QList<QPair<QString, QString>> answers;
    window.setDialogRunner(loginAnswers(&answers, &seen));
    // Without accounts, asking for an operator succeeds at once and the runner never sees a login
    // dialog, not even for SwitchUser.
    QVERIFY(window.askForOperator());
    window.findChild<QAction*>(QStringLiteral("SwitchUser"))->trigger();
    QCOMPARE(seen, QStringList());
    QVERIFY(!window.operatorLine()->isVisibleTo(&window));
    QCOMPARE(CounterConnection().operatorName(), QString());
}

void TestAccountWindows::loginAndSwitchOperator()
{
    TestDatabase db;
    Connection& c = CounterConnection();
    QVERIFY(createOwnerAndStaff(c));
    FakeClock clock(Now);
    ScriptedMessages messages;
    // Adds nothing, but its destructor clears the session that the login below begins.
    SignedIn nobody{QString()};
    FrmRent window;
    window.load();
    QStringList seen;
    // All three pairs go into the one login dialog: a wrong password, then an unknown name, each
    // giving WrongLogin, then the right pair, which ends the loop.
    QList<QPair<QString, QString>> answers = {{QStringLiteral("boss"), QStringLiteral("wrong")},
                                              {QStringLiteral("ghost"), QStringLiteral("boss-secret")},
                                              {QStringLiteral("boss"), QStringLiteral("boss-secret")}};
    window.setDialogRunner(loginAnswers(&answers, &seen));
    QVERIFY(window.askForOperator());
    QCOMPARE(seen, QStringList{QStringLiteral("FrmLogin")});
    QCOMPARE(messages.texts(), QStringList({Accounts::WrongLogin, Accounts::WrongLogin}));
    QCOMPARE(window.operatorLine()->text(), QStringLiteral("ผู้ใช้: boss (เจ้าของร้าน)"));
    QCOMPARE(c.operatorName(), QStringLiteral("boss"));

    // Refilling answers lets the next SwitchUser sign anne in.
    answers = {{QStringLiteral("anne"), QStringLiteral("anne-secret")}};
    window.findChild<QAction*>(QStringLiteral("SwitchUser"))->trigger();
    QCOMPARE(window.operatorLine()->text(), QStringLiteral("ผู้ใช้: anne (พนักงาน)"));
    QCOMPARE(c.operatorName(), QStringLiteral("anne"));
    // A cancelled switch leaves the operator as they were.
    window.findChild<QAction*>(QStringLiteral("SwitchUser"))->trigger();
    QCOMPARE(c.operatorName(), QStringLiteral("anne"));
    QCOMPARE(OperatorSession::current().role, Role::Staff);
}

void TestAccountWindows::deletedAccountSignsInAgain()
{
    TestDatabase db;
    Connection& c = CounterConnection();
    QVERIFY(createOwnerAndStaff(c));
    FakeClock clock(Now);
    ScriptedMessages messages;
    SignedIn nobody{QString()};
    OperatorSession::begin(c, {QStringLiteral("anne"), Role::Staff});
    FrmRent window;
    window.load();
    {
        // Another connection deletes anne while she is still the operator here.
        const std::unique_ptr<Connection> other = OpenConnection(db.path(), QStringLiteral("other-counter"));
        QCOMPARE(Accounts::remove(*other, QStringLiteral("anne")), std::nullopt);
    }
    QStringList seen;
    QList<QPair<QString, QString>> answers = {{QStringLiteral("boss"), QStringLiteral("boss-secret")}};
    window.setDialogRunner(loginAnswers(&answers, &seen));
    // The login goes through the runner, so only the find dialog reaches dialogsOpenedBy. Find
    // first finds anne gone, shows SignInAgain and asks for a login, and only then opens its own
    // dialog.
    const QStringList opened =
        dialogsOpenedBy([&window] { window.findChild<QAction*>(QStringLiteral("Find"))->trigger(); });
    QCOMPARE(messages.texts(), QStringList{OperatorSession::SignInAgain});
    QCOMPARE(seen, QStringList{QStringLiteral("FrmLogin")});
    QCOMPARE(c.operatorName(), QStringLiteral("boss"));
    // The command goes on once someone has signed in.
    QCOMPARE(opened, QStringList{QStringLiteral("frmFindMem")});
}

void TestAccountWindows::addingAnAccount_data()
{
    QTest::addColumn<bool>("ownerExists");
    QTest::addColumn<QString>("proposed"); // the role box as the window opens
    QTest::addColumn<QString>("chosen");   // empty: the proposed one
    QTest::addColumn<QString>("refusal");  // empty: the account is made
    const QString owner = Accounts::roleText(Role::Owner);
    const QString staff = Accounts::roleText(Role::Staff);
    // Without an owner the role box proposes the owner, and picking staff is refused with
    // OwnerFirst. With an owner it proposes staff, and a five-character password is refused as too
    // short.
    QTest::newRow("first, as proposed") << false << owner << QString() << QString();
    QTest::newRow("first as staff") << false << owner << staff << Accounts::OwnerFirst;
    QTest::newRow("next, as proposed") << true << staff << QString() << QString();
    QTest::newRow("next, short password") << true << staff << QString() << Accounts::PasswordTooShort;
}

// The owner makes accounts by typing and clicking: the role most likely is proposed, a refused
// account keeps what was typed, a made one leaves the fields ready for the next staff account.
void TestAccountWindows::addingAnAccount()
{
    QFETCH(bool, ownerExists);
    QFETCH(QString, proposed);
    QFETCH(QString, chosen);
    QFETCH(QString, refusal);
    TestDatabase db;
    ScriptedMessages messages;
    if (ownerExists)
        QVERIFY(!Accounts::create(CounterConnection(), QStringLiteral("boss"), QStringLiteral("boss-secret"),
                                  Role::Owner));
    FrmAccounts window;
    auto* name = window.findChild<QLineEdit*>(QStringLiteral("txtName"));
    auto* password = window.findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    auto* role = window.findChild<QComboBox*>(QStringLiteral("cboRole"));
    QCOMPARE(role->currentText(), proposed);
    if (!chosen.isEmpty())
        role->setCurrentText(chosen);
    // "short" has five characters, below the minimum; the other password is long enough.
    const QString typed =
        refusal == Accounts::PasswordTooShort ? QStringLiteral("short") : QStringLiteral("a-long-secret");
    QTest::keyClicks(name, QStringLiteral("somchai"));
    QTest::keyClicks(password, typed);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdAdd")), Qt::LeftButton);

    // Only a refusal shows an error, and the error is exactly the refusal text.
    QCOMPARE(messages.errors(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
    const std::optional<Account> made = Accounts::find(CounterConnection(), QStringLiteral("somchai"));
    QCOMPARE(made.has_value(), refusal.isEmpty());
    // A made account gets the proposed role, and the window empties both fields and sets the box
    // back to staff. A refused one keeps what was typed.
    if (made) {
        QCOMPARE(Accounts::roleText(made->role), proposed);
        QCOMPARE(name->text(), QString());
        QCOMPARE(password->text(), QString());
        QCOMPARE(role->currentText(), Accounts::roleText(Role::Staff));
    } else {
        QCOMPARE(name->text(), QStringLiteral("somchai"));
        QCOMPARE(password->text(), typed);
    }
}

void TestAccountWindows::logOutLeavesTheCounterToTheNext()
{
    TestDatabase db;
    Connection& c = CounterConnection();
    QVERIFY(createOwnerAndStaff(c));
    FakeClock clock(Now);
    ScriptedMessages messages;
    SignedIn nobody{QString()};
    OperatorSession::begin(c, {QStringLiteral("anne"), Role::Staff});
    FrmRent window;
    window.load();
    QStringList seen;
    QList<QPair<QString, QString>> answers;
    window.setDialogRunner(loginAnswers(&answers, &seen));
    QAction* logOut = window.findChild<QAction*>(QStringLiteral("Logout"));
    QVERIFY(logOut);
    // The logout action must carry this exact text.
    QCOMPARE(logOut->text(), QStringLiteral("ออกจากระบบ"));
    // Beside the switch of operator.
    const QList<QAction*> commands = qobject_cast<QWidget*>(logOut->parent())->actions();
    QCOMPARE(commands.indexOf(logOut),
             commands.indexOf(window.findChild<QAction*>(QStringLiteral("SwitchUser"))) + 1);

    // The login waits for the next operator; nobody takes it.
    logOut->trigger();
    QCOMPARE(seen, QStringList{QStringLiteral("FrmLogin")});
    QCOMPARE(c.operatorName(), QString());
    QVERIFY(!OperatorSession::signedIn());
    // The newest audit row must record the logout.
    QCOMPARE(
        SelectValue(QStringLiteral("Select LogAction From AuditLog Order By LogID Desc Limit 1")).toString(),
        QStringLiteral("logout"));
    // Anything asked for now needs someone signed in first.
    answers = {{QStringLiteral("boss"), QStringLiteral("boss-secret")}};
    // With nobody signed in, Find asks for a login first, and boss signs in through the refilled
    // answers.
    dialogsOpenedBy([&window] { window.findChild<QAction*>(QStringLiteral("Find"))->trigger(); });
    QCOMPARE(c.operatorName(), QStringLiteral("boss"));
}

void TestAccountWindows::operatorLineOnlyForSomeone_data()
{
    // An empty role runs the shop without accounts; an empty line means the operator line must
    // stay hidden.
    QTest::addColumn<QString>("role"); // who works at the counter; empty: a shop without accounts
    QTest::addColumn<QString>("line"); // empty: no line at all
    QTest::newRow("no accounts") << QString() << QString();
    QTest::newRow("owner") << QStringLiteral("owner") << QStringLiteral("ผู้ใช้: boss (เจ้าของร้าน)");
    QTest::newRow("staff") << QStringLiteral("staff") << QStringLiteral("ผู้ใช้: anne (พนักงาน)");
}

void TestAccountWindows::operatorLineOnlyForSomeone()
{
    QFETCH(QString, role);
    QFETCH(QString, line);
    TestDatabase db;
    ScriptedMessages messages;
    SignedIn who{role};
    FrmRent window;
    window.load();
    // The window is shown and exposed because isVisible is false for any child of a hidden window.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A command makes sure of the operator first.
    dialogsOpenedBy([&window] { window.findChild<QAction*>(QStringLiteral("Find"))->trigger(); });
    // Pending events are handled so the operator line has been updated before it is checked.
    QCoreApplication::processEvents();
    QCOMPARE(window.operatorLine()->isVisible(), !line.isEmpty());
    if (!line.isEmpty())
        QCOMPARE(window.operatorLine()->text(), line);
    // Closed here so cleanup finds no window left open.
    window.close();
}

// QTEST_MAIN creates a QApplication, which these widget tests need.
QTEST_MAIN(TestAccountWindows)
#include "tst_accountwindows.moc"
