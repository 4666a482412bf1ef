#include "desk/reports/frmreport.h"
#include "domain/accounts.h"
#include "domain/auditlog.h"
#include "domain/cashup.h"
#include "domain/fullreset.h"
#include "domain/members.h"
#include "domain/rentals.h"
#include "domain/shopsettings.h"
#include "domain/usagehistory.h"
#include "paper/reportexport.h"
#include "paper/reportpainter.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "support/fakeclock.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>

#include <functional>

namespace {

const QDateTime Now(QDate(2005, 9, 21), QTime(14, 0));
const QString Somchai = QStringLiteral("สมชาย");

// The shop every case starts from: a member, a paid rental, a rental running on 02 for an hour.
void fillShop(TestDatabase& db)
{
    db.setSettings(QStringLiteral("Lucky Net"), Money::fromBaht(20), Money(), 12);
    db.addMember(QStringLiteral("00001"), QStringLiteral("regular"), QStringLiteral("00"));
    db.addStatement(QStringLiteral("20050000001"), QString(), QStringLiteral("walk-in"), Now.addSecs(-7200),
                    Now.addSecs(-3600), Money::fromBaht(20));
    db.occupy(QStringLiteral("02"), QStringLiteral("00001"), QStringLiteral("regular"), Now.addSecs(-3600),
              60);
    // Two accounts written as an older version would have: no row of their own in the record.
    ExecuteSql(QStringLiteral(
        "Insert Into Account (AccName, AccHash, AccRole) Values ('owner', 'x', 'O'), ('anne', 'x', 'S')"));
}

// Makes every write to the record fail, as a full disk would after the command's own writes.
void failLogWrites()
{
    if (!TestDatabase::onServer()) {
        ExecuteSql(QStringLiteral("Create Trigger TestFault Before Insert On AuditLog Begin"
                                  " Select Raise(Abort, 'disk full'); End"));
        return;
    }
    ExecuteSql(QStringLiteral("Create Function TestFault() Returns trigger Language plpgsql As $$"
                              " Begin Raise Exception 'disk full'; End $$"));
    ExecuteSql(QStringLiteral("Create Trigger TestFault Before Insert On AuditLog For Each Row"
                              " Execute Function TestFault()"));
}

void pay(const QString& comId, Money discount = Money())
{
    const std::optional<RentalBill> bill = PrepareCheckOut(CounterConnection(), comId, Now);
    QVERIFY(bill);
    QVERIFY(RecordPayment(CounterConnection(), *bill, discount, PaymentMethod::PromptPay));
}

using Command = std::function<void()>;

MemberEntry member(const QString& code, const QString& name)
{
    return {code, name, QString(), QString(), QStringLiteral("00"), Now.date()};
}

} // namespace

Q_DECLARE_METATYPE(Command)

class TestAuditLog : public QObject
{
    Q_OBJECT
private slots:
    void eachCommandWritesItsRowWithItself_data();
    void eachCommandWritesItsRowWithItself();
    void logRowsStayAsWritten_data();
    void logRowsStayAsWritten();
    void fullResetKeepsTheLog();
    void cashUpCoversItsOperatorsShift();
    void restoredCopyHoldsItsRestore();
    void reportFiltersByOperatorAndAction_data();
    void reportFiltersByOperatorAndAction();
    void reportShowsEachChangeWhole_data();
    void reportShowsEachChangeWhole();
};

void TestAuditLog::eachCommandWritesItsRowWithItself_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("effectTable"); // rows counted before and after: the command's write
    QTest::addColumn<QString>("effectWhere");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("comId");
    QTest::addColumn<QString>("stmId");

    const auto row = [](const char* name, Command command, const char* table, const char* where,
                        const char* action, const char* comId, const char* stmId) {
        QTest::newRow(name) << command << QString::fromUtf8(table) << QString::fromUtf8(where)
                            << QString::fromUtf8(action) << QString::fromUtf8(comId)
                            << QString::fromUtf8(stmId);
    };
    row(
        "check-in",
        [] {
            WriteCheckIn(CounterConnection(), QStringLiteral("03"), QString(), QStringLiteral("x"), 0, Now);
        },
        "Computer", "ComID = '03' And ComRecSts = '1'", "checkin", "03", "");
    row(
        "payment", [] { pay(QStringLiteral("02"), Money::fromBaht(5)); }, "Statement", "", "payment", "02",
        "20050000002");
    row(
        "cancel", [] { CancelRental(CounterConnection(), QStringLiteral("02"), Now); }, "StatementDelete", "",
        "cancel", "02", "20050000001");
    row(
        "move", [] { MoveRentalRows(CounterConnection(), QStringLiteral("02"), QStringLiteral("04")); },
        "Computer", "ComID = '04' And ComRecSts = '1'", "move", "02", "");
    row(
        "extra time", [] { AddExtraTime(CounterConnection(), QStringLiteral("02"), Now.addSecs(-3600), 30); },
        "Computer", "ComTimeLock = 90", "extratime", "02", "");
    row(
        "member added",
        [] {
            Members::save(CounterConnection(), member(QStringLiteral("00009"), QStringLiteral("new")), true,
                          Now);
        },
        "Member", "", "memberadd", "", "00009");
    row(
        "member changed",
        [] {
            Members::save(CounterConnection(), member(QStringLiteral("00001"), QStringLiteral("renamed")),
                          false, Now);
        },
        "Member", "MemName = 'renamed'", "memberedit", "", "00001");
    row(
        "member deleted", [] { Members::remove(CounterConnection(), QStringLiteral("00001")); }, "Member", "",
        "memberdelete", "", "00001");
    row(
        "settings",
        [] {
            ShopSetup::SaveSettings(CounterConnection(),
                                    ShopSettings::fromTexts(QStringLiteral("New Name"), QString(),
                                                            QStringLiteral("30"), QStringLiteral("0"),
                                                            QStringLiteral("12")));
        },
        "CafeSetup", "CafeName = 'New Name'", "settings", "", "");
    row(
        "full reset", [] { FullReset::DeleteAllData(CounterConnection()); }, "Statement", "", "fullreset", "",
        "");
    row(
        "cash-up", [] { RecordCashUp(CounterConnection(), Now, Money(), Money::fromBaht(20), QString()); },
        "CashUp", "", "cashup", "", "1");
    row(
        "account added",
        [] {
            Accounts::create(CounterConnection(), QStringLiteral("boss"), QStringLiteral("boss-secret"),
                             Role::Owner);
        },
        "Account", "", "accountadd", "", "");
    row(
        "account removed", [] { Accounts::remove(CounterConnection(), QStringLiteral("anne")); }, "Account",
        "", "accountremove", "", "");
    row(
        "role changed", [] { Accounts::setRole(CounterConnection(), QStringLiteral("anne"), Role::Owner); },
        "Account", "AccRole = 'O'", "rolechange", "", "");
    row(
        "password reset",
        [] {
            Accounts::resetPassword(CounterConnection(), QStringLiteral("anne"),
                                    QStringLiteral("anne-new-secret"));
        },
        "Account", "AccHash = 'x'", "passwordreset", "", "");
    row(
        "discount limit changed",
        [] {
            Accounts::setDiscountLimit(CounterConnection(), DiscountLimit{Money::fromBaht(10), false});
        },
        "AccountSetup", "", "discountlimit", "", "");
}

void TestAuditLog::eachCommandWritesItsRowWithItself()
{
    QFETCH(Command, command);
    QFETCH(QString, effectTable);
    QFETCH(QString, effectWhere);
    QFETCH(QString, action);
    QFETCH(QString, comId);
    QFETCH(QString, stmId);
    FakeClock clock(Now);
    for (const bool faulty : {true, false}) {
        TestDatabase db;
        fillShop(db);
        CounterConnection().setOperatorName(Somchai);
        const int before = db.count(effectTable, effectWhere);
        if (faulty) {
            failLogWrites();
            QVERIFY_THROWS_EXCEPTION(DatabaseError, command());
            QCOMPARE(db.count(effectTable, effectWhere), before);
            QCOMPARE(db.count(QStringLiteral("AuditLog")), 0);
            continue;
        }
        command();
        QVERIFY(db.count(effectTable, effectWhere) != before);
        const QList<AuditLog::Row> rows = AuditLog::read(CounterConnection(), Now.date(), Now.date());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().action, action);
        QCOMPARE(rows.first().operatorName, Somchai);
        QCOMPARE(rows.first().comId, comId);
        QCOMPARE(rows.first().stmId, stmId);
        QCOMPARE(rows.first().time, Now);
    }
}

void TestAuditLog::logRowsStayAsWritten_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("change") << QStringLiteral("Update AuditLog Set LogOperator = 'someone else'");
    QTest::newRow("delete") << QStringLiteral("Delete From AuditLog");
    if (TestDatabase::onServer())
        QTest::newRow("empty the table") << QStringLiteral("Truncate AuditLog");
}

void TestAuditLog::logRowsStayAsWritten()
{
    QFETCH(QString, statement);
    TestDatabase db;
    AuditLog::recordLogin(CounterConnection(), Somchai, Now);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, ExecuteSql(statement));
    QCOMPARE(db.count(QStringLiteral("AuditLog"), QStringLiteral("LogOperator = ? And LogAction = 'login'"),
                      {Somchai}),
             1);
}

void TestAuditLog::fullResetKeepsTheLog()
{
    FakeClock clock(Now);
    TestDatabase db;
    fillShop(db);
    CounterConnection().setOperatorName(Somchai);
    pay(QStringLiteral("02"));
    FullReset::DeleteAllData(CounterConnection());
    QStringList actions;
    for (const AuditLog::Row& row : AuditLog::read(CounterConnection(), Now.date(), Now.date()))
        actions << row.action;
    QCOMPARE(actions, (QStringList{QStringLiteral("payment"), QStringLiteral("fullreset")}));
}

void TestAuditLog::cashUpCoversItsOperatorsShift()
{
    FakeClock clock(Now);
    TestDatabase db;
    fillShop(db);
    Connection& connection = CounterConnection();
    db.occupy(QStringLiteral("03"), QString(), QStringLiteral("walk-in"), Now.addSecs(-1800));
    db.occupy(QStringLiteral("05"), QString(), QStringLiteral("walk-in"), Now.addSecs(-1800));
    connection.setOperatorName(QStringLiteral("A"));
    pay(QStringLiteral("02")); // 20 baht
    CancelRental(connection, QStringLiteral("05"), Now);
    connection.setOperatorName(QStringLiteral("B"));
    pay(QStringLiteral("03")); // 10 baht

    connection.setOperatorName(QStringLiteral("A"));
    const CashUp a = RecordCashUp(connection, Now, Money(), Money(), QString());
    QCOMPARE(a.operatorName, QStringLiteral("A"));
    QCOMPARE(a.promptPay.count, 1);
    QCOMPARE(a.promptPay.net, Money::fromBaht(20));
    QCOMPARE(a.cancelledCount, 1);
    QCOMPARE(ReadCashUp(connection, a.id)->operatorName, QStringLiteral("A"));
    // A's next shift holds nothing; B's still holds B's payment, though A's cash-up came after it.
    QCOMPARE(ReadOpenShift(connection, Now).paid().count, 0);
    connection.setOperatorName(QStringLiteral("B"));
    const CashUp b = ReadOpenShift(connection, Now);
    QCOMPARE(b.paid().count, 1);
    QCOMPARE(b.paid().net, Money::fromBaht(10));
    QCOMPARE(b.cancelledCount, 0);
    // Without accounts the shift is the shop's, from the last cash-up of anyone.
    connection.setOperatorName(QString());
    QCOMPARE(ReadOpenShift(connection, Now).paid().count, 1);

    const QList<QStringList> history = ReadUsageHistory(connection, QStringLiteral("00001"));
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().last(), QStringLiteral("A"));
}

void TestAuditLog::restoredCopyHoldsItsRestore()
{
    if (TestDatabase::onServer())
        QSKIP("a copy is put back on a file");
    TestDatabase db;
    const QString copy = db.folder() + QStringLiteral("/copy.db");
    ExecuteSql(QStringLiteral("Vacuum Into ?"), {copy});
    QCOMPARE(AuditLog::recordRestore(copy, QStringLiteral("/backups/b.db"), QStringLiteral("/aside.db"), Now),
             QString());
    QVERIFY(!QFile::exists(copy + QStringLiteral("-wal")) ||
            QFile(copy + QStringLiteral("-wal")).size() == 0);
    QSqlDatabase restored = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("restored"));
    {
        restored.setDatabaseName(copy);
        QVERIFY(restored.open());
        QSqlQuery row(restored);
        QVERIFY(row.exec(QStringLiteral("Select LogAction, LogBefore, LogAfter From AuditLog")));
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("restore"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("/aside.db"));
        QCOMPARE(row.value(2).toString(), QStringLiteral("/backups/b.db"));
        QVERIFY(!row.next());
        restored.close();
    }
    restored = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("restored"));
}

void TestAuditLog::reportFiltersByOperatorAndAction_data()
{
    QTest::addColumn<QString>("operatorName"); // as chosen in the window; empty: everyone
    QTest::addColumn<int>("actionIndex");      // 0: every action
    QTest::addColumn<QStringList>("lines");    // the exported rows after the headings

    const QString payA =
        QStringLiteral("1,21/09/2548 14.00,A,ชำระเงิน,02,20050000002,20.00,เงินสด ส่วนลด 0.00 สุทธิ 20.00");
    QTest::newRow("everything")
        << QString() << 0
        << QStringList{
               payA, QStringLiteral("2,21/09/2548 14.00,B,เปิดเครื่อง,03,,,walk-in จอง 0 นาที"),
               QStringLiteral("3,21/09/2548 14.00,B,ปิดยอดกะ,,1,0.00,นับได้ 0.00 ส่วนต่าง 0.00 เงินทอนตั้งต้น 0.00"
                              " เงินสดสุทธิ 0.00 พร้อมเพย์สุทธิ 0.00 ยกเลิก 0.00")};
    QTest::newRow("one operator") << QStringLiteral("A") << 0 << QStringList{payA};
    QTest::newRow("one action") << QString() << 2 << QStringList{payA};
    QTest::newRow("operator and action apart") << QStringLiteral("A") << 1 << QStringList{};
}

void TestAuditLog::reportFiltersByOperatorAndAction()
{
    QFETCH(QString, operatorName);
    QFETCH(int, actionIndex);
    QFETCH(QStringList, lines);
    FakeClock clock(Now);
    TestDatabase db;
    fillShop(db);
    Connection& connection = CounterConnection();
    connection.setOperatorName(QStringLiteral("A"));
    const std::optional<RentalBill> bill = PrepareCheckOut(connection, QStringLiteral("02"), Now);
    QVERIFY(RecordPayment(connection, *bill, Money()));
    connection.setOperatorName(QStringLiteral("B"));
    WriteCheckIn(connection, QStringLiteral("03"), QString(), QStringLiteral("walk-in"), 0, Now);
    RecordCashUp(connection, Now, Money(), Money(), QString());
    // A day without rows on either side of the range.
    AuditLog::recordLogin(connection, QStringLiteral("A"), Now.addDays(-1));

    FrmReport window(QStringLiteral("Lucky Net"));
    QComboBox* operators = window.findChild<QComboBox*>(QStringLiteral("cboOperator"));
    QCOMPARE(operators->count(), 3);
    if (!operatorName.isEmpty())
        operators->setCurrentText(operatorName);
    window.findChild<QComboBox*>(QStringLiteral("cboAction"))->setCurrentIndex(actionIndex);
    const QString csv = db.folder() + QStringLiteral("/log.csv");
    QString title;
    window.setPreviewHandler([&](ReportDocument& document) {
        title = document.title();
        QCOMPARE(ExportReportCsv(document, csv), ReportOutput::Done);
    });
    window.toolbar()->findChild<QAction*>(QStringLiteral("AuditLog"))->trigger();
    QCOMPARE(title, QStringLiteral("รายงานบันทึกการทำงาน  ประจำวันที่ 21/09/2548"));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList written = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY(!written.isEmpty());
    QVERIFY(written.takeFirst().endsWith(QStringLiteral("ลำดับ,เวลา,ผู้ใช้,รายการ,เครื่อง,เลขที่,ก่อน,หลัง")));
    QCOMPARE(written, lines);
}

void TestAuditLog::reportShowsEachChangeWhole_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("before"); // the last row's, a line each
    QTest::addColumn<QString>("after");

    QTest::newRow("payment with a discount")
        << Command([] { pay(QStringLiteral("02"), Money::fromBaht(5)); }) << QStringLiteral("payment")
        << QStringLiteral("20.00") << QStringLiteral("พร้อมเพย์ ส่วนลด 5.00 สุทธิ 15.00");
    QTest::newRow("shop settings") << Command([] {
        ShopSetup::SaveSettings(CounterConnection(),
                                ShopSettings::fromTexts(QStringLiteral("Lucky Net"), QString(),
                                                        QStringLiteral("25"), QStringLiteral("0"),
                                                        QStringLiteral("12")));
    }) << QStringLiteral("settings")
                                   << QStringLiteral("ที่อยู่ Lucky Net\nอัตราค่าเช่า 20.00 บาท/ชม.")
                                   << QStringLiteral("ที่อยู่ -\nอัตราค่าเช่า 25.00 บาท/ชม.");
    QTest::newRow("station settings") << Command([] {
        StationLinkSettings stations;
        stations.atEnd = StationLinkSettings::AtEnd::Warn;
        stations.graceMinutes = 5;
        ShopSetup::SaveSettings(CounterConnection(), *ShopSetup::LoadSettings(CounterConnection()), stations);
    }) << QStringLiteral("settings") << QStringLiteral("ล็อกเมื่อหมดเวลา\nช่วงผ่อนผัน 10 นาที")
                                      << QStringLiteral("เตือนเมื่อหมดเวลา\nช่วงผ่อนผัน 5 นาที");
}

namespace {

QString withoutBlanks(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// The lines a detail box shows for a row, each checked to fit its box.
QStringList shownLines(const ReportPage& page, const QString& name, int row)
{
    QStringList lines;
    for (const ReportItem& item : page.items) {
        if (item.name != name || item.row != row)
            continue;
        if (ReportTextWidth(item.font, item.text) > item.box.width())
            qWarning() << name << "cut:" << item.text;
        else
            lines << item.text;
    }
    return lines;
}

} // namespace

// The owner reads every row whole, on screen and on paper: the time in the Buddhist era, a long
// text on as many lines as it needs, a settings change in words with before apart from after.
void TestAuditLog::reportShowsEachChangeWhole()
{
    QFETCH(Command, command);
    QFETCH(QString, action);
    QFETCH(QString, before);
    QFETCH(QString, after);
    FakeClock clock(Now);
    TestDatabase db;
    fillShop(db);
    command();

    FrmReport window(QStringLiteral("Lucky Net"));
    auto* actions = window.findChild<QComboBox*>(QStringLiteral("cboAction"));
    actions->setCurrentIndex(actions->findData(action));
    const QString pdf = db.folder() + QStringLiteral("/log.pdf");
    QStringList shownBefore;
    QStringList shownAfter;
    QString time;
    window.setPreviewHandler([&](ReportDocument& document) {
        const int last = document.rowCount() - 1;
        const ReportPage page = document.page(document.pagination().pageOfRow(last));
        time = page.find(QStringLiteral("txtTime"), last)->text;
        shownBefore = shownLines(page, QStringLiteral("txtBefore"), last);
        shownAfter = shownLines(page, QStringLiteral("txtAfter"), last);
        QCOMPARE(ExportReportPdf(document, pdf), ReportOutput::Done);
    });
    window.toolbar()->findChild<QAction*>(QStringLiteral("AuditLog"))->trigger();

    QCOMPARE(time, QStringLiteral("21/09/2548 14.00"));
    QCOMPARE(withoutBlanks(shownBefore.join(QString())), withoutBlanks(before));
    QCOMPARE(withoutBlanks(shownAfter.join(QString())), withoutBlanks(after));
    // Each recorded value starts a line of its own.
    for (const QString& line : after.split(QLatin1Char('\n')))
        QVERIFY2(
            std::any_of(shownAfter.cbegin(), shownAfter.cend(),
                        [&](const QString& shown) { return line.startsWith(shown) && !shown.isEmpty(); }),
            qPrintable(line));

    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished());
    const QString printed = withoutBlanks(QString::fromUtf8(text.readAllStandardOutput()));
    QVERIFY2(printed.contains(withoutBlanks(after)), qPrintable(printed));
    QVERIFY(printed.contains(QStringLiteral("21/09/254814.00")));
}

QTEST_MAIN(TestAuditLog)
#include "tst_auditlog.moc"
