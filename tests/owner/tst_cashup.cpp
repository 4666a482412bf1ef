/*
 * Checks the shift cash-up. ReadOpenShift totals the payments since the last cash-up, split into
 * cash and PromptPay, and lists discounts and cancellations; RecordCashUp stores those totals with
 * an opening float, the counted cash and the difference. Each database case builds a fresh
 * TestDatabase and sets rentals up with pay(), which writes the Computer row directly and then
 * runs the real check-out and payment. Results are read back through ReadCashUp, ListCashUps or
 * raw SQL. The expected figures imply an hour priced at 20, so 90 minutes comes to 30 and 45
 * minutes to 15. The sheet cases fill a CashUp by hand and use no database.
 */
#include "domain/cashup.h"
#include "domain/fullreset.h"
#include "domain/rentals.h"
#include "paper/cashupsheet.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"
#include "support/rollsheetcheck.h"
#include "support/testdatabase.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Parses the same text form that pay() writes into ComChkIn, so test times and stored times
// compare equal.
QDateTime at(const QString& text)
{
    return fromDbMoment(text);
}

// The parse result is dereferenced unchecked, so only literals that Money::parse accepts may be
// passed.
Money baht(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Pays a rental on `comId` from `in` to `out`.
QString pay(const QString& comId, const QString& in, const QString& out, Money discount, PaymentMethod method)
{
    // Marks the station rented with check-in `in` by SQL alone, so PrepareCheckOut can price it
    // from `in` to `out`. The results of PrepareCheckOut and RecordPayment are dereferenced, so
    // both must succeed.
    ExecuteSql(
        QStringLiteral("Update Computer Set CustName = 'x', ComChkIn = ?, ComRecSts = '1' Where ComID = ?"),
        {in, comId});
    return *RecordPayment(CounterConnection(), *PrepareCheckOut(CounterConnection(), comId, at(out)),
                          discount, method);
}

// Joins every Statement row's ID, amounts and time-out into one string in StmID order. Comparing
// two calls then shows whether any statement was added or altered in between.
QString statementChecksum()
{
    const QString row = QStringLiteral("StmID || StmAmt || StmDiscAmt || StmNetAmt || StmTimeOut");
    // On the server, string_agg takes its order inline; the other branch orders a subquery and
    // relies on group_concat following that order.
    if (TestDatabase::onServer())
        return SelectValue(
                   QStringLiteral("Select string_agg(%1, '|' Order By StmID) From Statement").arg(row))
            .toString();
    return SelectValue(
               QStringLiteral("Select group_concat(%1, '|') From (Select * From Statement Order By StmID)")
                   .arg(row))
        .toString();
}

} // namespace

// Each private slot is one Qt Test case; a slot with a _data twin runs once for each row the twin
// adds.
class TestCashUp : public QObject
{
    Q_OBJECT
private slots:
    void shiftSplitsCashFromPromptPay();
    void shiftEndsAtTheCashUp();
    void emptyShiftsInTheSameSecond();
    void pastCashUpsAndTheirLines();
    void openingFloatIsProposedStoredAndExpected();
    void cashUpsOfTheVersionBeforeGainAFloat();
    void countedCash_data();
    void countedCash();
    void largestCountComesBackExactly();
    void sheetShowsTheFigures();
    void sheetOnTheRoll_data();
    void sheetOnTheRoll();
    void fullResetStartsAfresh();
};

void TestCashUp::shiftSplitsCashFromPromptPay()
{
    TestDatabase db;
    // Paid before payment methods were recorded: cash.
    db.addStatement(QStringLiteral("20050000001"), QString(), QStringLiteral("old"),
                    at(QStringLiteral("2005-09-21 08:00:00")), at(QStringLiteral("2005-09-21 09:00:00")),
                    baht("20"), baht("2"));
    pay(QStringLiteral("02"), QStringLiteral("2005-09-21 09:00:00"), QStringLiteral("2005-09-21 10:30:00"),
        Money(),
        PaymentMethod::Cash); // 30
    pay(QStringLiteral("03"), QStringLiteral("2005-09-21 09:00:00"), QStringLiteral("2005-09-21 11:00:00"),
        baht("5.25"),
        PaymentMethod::PromptPay); // 40 - 5.25
    // Station 04 is checked in at 10:00 and cancelled at 10:45, so it counts as one cancellation
    // of 15, not as a payment.
    ExecuteSql(
        QStringLiteral("Update Computer Set CustName = 'y', ComChkIn = '2005-09-21 10:00:00', ComRecSts = '1'"
                       " Where ComID = '04'"));
    QVERIFY(
        CancelRental(CounterConnection(), QStringLiteral("04"), at(QStringLiteral("2005-09-21 10:45:00"))));
    // Taken before the shift is read and recorded, to show afterwards that the cash-up leaves
    // Statement untouched.
    const QString before = statementChecksum();

    const CashUp shift = ReadOpenShift(CounterConnection(), at(QStringLiteral("2005-09-21 12:00:00")));
    // With no earlier cash-up, the shift opens at 09:00, not at the old statement's 08:00
    // check-in.
    QCOMPARE(shift.from, at(QStringLiteral("2005-09-21 09:00:00")));
    // Cash holds the old statement, which has no recorded method, and station 02: rent 20 + 30 =
    // 50, discount 2, net 48.
    QCOMPARE(shift.cash.count, 2);
    QCOMPARE(shift.cash.rent, baht("50"));
    QCOMPARE(shift.cash.discount, baht("2"));
    QCOMPARE(shift.cash.net, baht("48"));
    QCOMPARE(shift.promptPay.count, 1);
    QCOMPARE(shift.promptPay.rent, baht("40"));
    QCOMPARE(shift.promptPay.discount, baht("5.25"));
    QCOMPARE(shift.promptPay.net, baht("34.75"));
    // paid() adds both methods: 48 + 34.75 = 82.75.
    QCOMPARE(shift.paid().net, baht("82.75"));
    // Only cash goes into the drawer; with a zero float, the expected cash is the 48 cash net
    // alone.
    QCOMPARE(shift.expectedCash(), baht("48"));
    QCOMPARE(shift.cancelledCount, 1);
    QCOMPARE(shift.cancelledAmount, baht("15"));
    // Discount lines run in time order: first the old statement at 09:00, identified by its StmID,
    // then station 03 at 11:00.
    QCOMPARE(shift.discounts.size(), 2);
    QCOMPARE(shift.discounts.at(0).stmId, QStringLiteral("20050000001"));
    QCOMPARE(shift.discounts.at(1).comId, QStringLiteral("03"));
    QCOMPARE(shift.discounts.at(1).time, at(QStringLiteral("2005-09-21 11:00:00")));
    QCOMPARE(shift.discounts.at(1).amount, baht("5.25"));
    QCOMPARE(shift.cancellations.size(), 1);
    QCOMPARE(shift.cancellations.at(0).comId, QStringLiteral("04"));
    QCOMPARE(shift.cancellations.at(0).amount, baht("15"));

    // Zero float and 45.50 counted: the difference is counted minus expected, 45.50 - 48 = -2.50.
    // The note comes back trimmed.
    const CashUp stored = RecordCashUp(CounterConnection(), at(QStringLiteral("2005-09-21 12:00:00")),
                                       Money(), baht("45.50"), QStringLiteral(" short "));
    QCOMPARE(stored.difference, baht("-2.5"));
    QCOMPARE(stored.note, QStringLiteral("short"));
    QCOMPARE(statementChecksum(), before);
    QSqlQuery row = OpenRecordset(
        QStringLiteral("Select CupTime, CupCount, CupNetAmt, CupCashNetAmt, CupQrNetAmt, CupDelCount,"
                       " CupDelAmt, CupDiscCount, CupExpectedCash, CupCounted, CupDiffAmt, CupNote"
                       " From CashUp"));
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toString(), QStringLiteral("2005-09-21 12:00:00"));
    // CupCount is the payments of both methods, 2 + 1 = 3; the columns after it repeat the totals
    // of the shift read above.
    QCOMPARE(row.value(1).toInt(), 3);
    QCOMPARE(Money::fromVariant(row.value(2)), baht("82.75"));
    QCOMPARE(Money::fromVariant(row.value(3)), baht("48"));
    QCOMPARE(Money::fromVariant(row.value(4)), baht("34.75"));
    QCOMPARE(row.value(5).toInt(), 1);
    QCOMPARE(Money::fromVariant(row.value(6)), baht("15"));
    QCOMPARE(row.value(7).toInt(), 2);
    QCOMPARE(Money::fromVariant(row.value(8)), baht("48"));
    QCOMPARE(Money::fromVariant(row.value(9)), baht("45.5"));
    QCOMPARE(Money::fromVariant(row.value(10)), baht("-2.5"));
    QCOMPARE(row.value(11).toString(), QStringLiteral("short"));
    // Exactly one CashUp row is written.
    QVERIFY(!row.next());
}

void TestCashUp::shiftEndsAtTheCashUp()
{
    TestDatabase db;
    pay(QStringLiteral("01"), QStringLiteral("2005-09-21 09:00:00"), QStringLiteral("2005-09-21 10:00:00"),
        Money(), PaymentMethod::Cash);
    // The cash-up at 10:00 closes a shift holding station 01's 20 in cash, all of it counted.
    RecordCashUp(CounterConnection(), at(QStringLiteral("2005-09-21 10:00:00")), Money(), baht("20"),
                 QString());
    // Paid in the same second as the cash-up: the next shift's, all the same.
    pay(QStringLiteral("02"), QStringLiteral("2005-09-21 09:00:00"), QStringLiteral("2005-09-21 10:00:00"),
        baht("1"), PaymentMethod::PromptPay);
    // next.from is the previous cash-up's time. A cash count of 0 shows that station 01's payment,
    // made in that same second, stayed with the closed shift.
    const CashUp next = ReadOpenShift(CounterConnection(), at(QStringLiteral("2005-09-21 18:00:00")));
    QCOMPARE(next.from, at(QStringLiteral("2005-09-21 10:00:00")));
    QCOMPARE(next.cash.count, 0);
    QCOMPARE(next.promptPay.count, 1);
    // Rent 20 less the 1 discount.
    QCOMPARE(next.promptPay.net, baht("19"));
    QCOMPARE(next.discounts.size(), 1);
    // The 20 counted stays in the drawer as the next shift's change.
    QCOMPARE(next.expectedCash(), baht("20"));
}

void TestCashUp::emptyShiftsInTheSameSecond()
{
    TestDatabase db;
    const QDateTime now = at(QStringLiteral("2005-09-21 22:00:00"));
    // With nothing in the database, the open shift has no payments and no start time.
    const CashUp empty = ReadOpenShift(CounterConnection(), now);
    QCOMPARE(empty.paid().count, 0);
    QVERIFY(!empty.from.isValid());
    // Two cash-ups in one second stay distinct: the id grows, and the second one starts at the
    // first one's time.
    const CashUp first = RecordCashUp(CounterConnection(), now, Money(), Money(), QStringLiteral("first"));
    const CashUp second =
        RecordCashUp(CounterConnection(), now, Money(), baht("3"), QStringLiteral("second"));
    QVERIFY(second.id > first.id);
    // Expected cash is 0 (zero float, no payments), so 3 counted gives a difference of 3.
    QCOMPARE(second.difference, baht("3"));
    // Both share a date and a second; the list keeps them in the order they were recorded.
    const QList<CashUp> listed = ListCashUps(CounterConnection(), now.date(), now.date());
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.at(0).note, QStringLiteral("first"));
    QCOMPARE(listed.at(1).note, QStringLiteral("second"));
    QCOMPARE(listed.at(1).from, now);
}

void TestCashUp::openingFloatIsProposedStoredAndExpected()
{
    TestDatabase db;
    // With no cash-up yet, the proposed float is zero.
    QCOMPARE(ReadOpenShift(CounterConnection(), at(QStringLiteral("2005-09-21 08:00:00"))).openingFloat,
             Money());
    pay(QStringLiteral("01"), QStringLiteral("2005-09-21 09:00:00"), QStringLiteral("2005-09-21 10:00:00"),
        baht("2"), PaymentMethod::Cash); // 18
    pay(QStringLiteral("02"), QStringLiteral("2005-09-21 09:00:00"), QStringLiteral("2005-09-21 10:00:00"),
        Money(), PaymentMethod::PromptPay); // not in the drawer
    const CashUp first = RecordCashUp(CounterConnection(), at(QStringLiteral("2005-09-21 12:00:00")),
                                      baht("500"), baht("517.50"), QString());
    // Float 500 plus cash net 18 is 518; the PromptPay 20 is left out. Counted 517.50 gives a
    // difference of -0.50.
    QCOMPARE(first.expectedCash(), baht("518"));
    QCOMPARE(first.difference, baht("-0.50"));
    QSqlQuery row = OpenRecordset(QStringLiteral("Select CupFloat, CupExpectedCash, CupDiffAmt From CashUp"));
    QVERIFY(row.next());
    QCOMPARE(Money::fromVariant(row.value(0)), baht("500"));
    QCOMPARE(Money::fromVariant(row.value(1)), baht("518"));
    QCOMPARE(Money::fromVariant(row.value(2)), baht("-0.50"));
    // The float comes back through both ReadCashUp and ListCashUps, and expectedCash() recomputes
    // 518 from it.
    QCOMPARE(ReadCashUp(CounterConnection(), first.id)->openingFloat, baht("500"));
    QCOMPARE(ReadCashUp(CounterConnection(), first.id)->expectedCash(), baht("518"));
    QCOMPARE(ListCashUps(CounterConnection(), QDate(2005, 9, 21), QDate(2005, 9, 21)).value(0).openingFloat,
             baht("500"));

    // The next shift starts with what this one left in the drawer.
    pay(QStringLiteral("03"), QStringLiteral("2005-09-21 13:00:00"), QStringLiteral("2005-09-21 14:00:00"),
        Money(), PaymentMethod::Cash); // 20
    const CashUp next = ReadOpenShift(CounterConnection(), at(QStringLiteral("2005-09-21 18:00:00")));
    // The proposed float is the previous count, 517.50, not the previous expected 518. With
    // station 03's 20 added, the drawer should hold 537.50.
    QCOMPARE(next.openingFloat, baht("517.50"));
    QCOMPARE(next.expectedCash(), baht("537.50"));
}

void TestCashUp::cashUpsOfTheVersionBeforeGainAFloat()
{
    TestDatabase db;
    // A database as the version before left it, with one cash-up of 30 counted.
    TestDatabase::takeAwayVersions8To10();
    // Dropping the column and setting the schema number back to 6 (by table on the server, by
    // SQLite's user_version otherwise) gives the reopen below an older layout to meet.
    ExecuteSql(QStringLiteral("Alter Table CashUp Drop Column CupFloat"));
    ExecuteSql(TestDatabase::onServer() ? QStringLiteral("Update SchemaVersion Set Version = 6")
                                        : QStringLiteral("PRAGMA user_version = 6"));
    // One row with 30 for cash net, expected and counted, and no float column to fill.
    ExecuteSql(QStringLiteral("Insert Into CashUp (CupTime, CupCashNetAmt, CupExpectedCash, CupCounted)"
                              " Values ('2005-09-21 12:00:00', 30, 30, 30)"));
    CloseDatabase();

    // Reopening must bring the layout up to date: the CupFloat query at the end needs the column
    // back.
    OpenDatabase(db.path(), QString());
    const QList<CashUp> listed = ListCashUps(CounterConnection(), QDate(2005, 9, 21), QDate(2005, 9, 21));
    QCOMPARE(listed.size(), 1);
    // The old row reads back with a zero float, so its expected cash is still its cash net of 30.
    QCOMPARE(listed.at(0).openingFloat, Money());
    QCOMPARE(listed.at(0).expectedCash(), baht("30"));
    // The next shift proposes the old row's count of 30 as its float.
    QCOMPARE(ReadOpenShift(CounterConnection(), at(QStringLiteral("2005-09-21 18:00:00"))).openingFloat,
             baht("30"));
    RecordCashUp(CounterConnection(), at(QStringLiteral("2005-09-21 18:00:00")), baht("30"), baht("30"),
                 QString());
    QCOMPARE(db.count(QStringLiteral("CashUp"), QStringLiteral("CupFloat = 30")), 1);
}

void TestCashUp::pastCashUpsAndTheirLines()
{
    TestDatabase db;
    pay(QStringLiteral("01"), QStringLiteral("2005-09-20 09:00:00"), QStringLiteral("2005-09-20 10:00:00"),
        baht("2"), PaymentMethod::Cash);
    const CashUp monday = RecordCashUp(CounterConnection(), at(QStringLiteral("2005-09-20 23:00:00")),
                                       Money(), baht("18"), QString());
    pay(QStringLiteral("02"), QStringLiteral("2005-09-21 09:00:00"), QStringLiteral("2005-09-21 10:00:00"),
        baht("3"), PaymentMethod::Cash);
    // The second day's only payment nets 17 (20 less 3). With a zero float, 10 counted gives 10 -
    // 17 = -7.
    const CashUp tuesday = RecordCashUp(CounterConnection(), at(QStringLiteral("2005-09-21 23:59:59")),
                                        Money(), baht("10"), QString());
    // Midnight of the following day, which falls outside a range that ends on the second day.
    RecordCashUp(CounterConnection(), at(QStringLiteral("2005-09-22 00:00:00")), Money(), Money(), QString());

    // The range takes whole days and includes both ends: 23:59:59 is in, and the next 00:00:00 is
    // out.
    QCOMPARE(ListCashUps(CounterConnection(), QDate(2005, 9, 20), QDate(2005, 9, 20)).size(), 1);
    const QList<CashUp> two = ListCashUps(CounterConnection(), QDate(2005, 9, 20), QDate(2005, 9, 21));
    QCOMPARE(two.size(), 2);
    QCOMPARE(two.at(1).difference, baht("-7"));
    QVERIFY(two.at(1).discounts.isEmpty()); // the list carries no lines

    // ReadCashUp returns the stored lines of that one cash-up: only station 02's discount for the
    // second day, and only station 01's for the first day.
    const std::optional<CashUp> again = ReadCashUp(CounterConnection(), tuesday.id);
    QVERIFY(again);
    QCOMPARE(again->discounts.size(), 1);
    QCOMPARE(again->discounts.at(0).comId, QStringLiteral("02"));
    QCOMPARE(again->cash.net, baht("17"));
    QCOMPARE(ReadCashUp(CounterConnection(), monday.id)->discounts.at(0).comId, QStringLiteral("01"));
    // Only three ids exist, so id + 5 matches none and the read yields no value.
    QVERIFY(!ReadCashUp(CounterConnection(), tuesday.id + 5));
}

void TestCashUp::countedCash_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("error");

    // Each row holds the text typed, the amount expected back in plain form, and the CashUpText
    // message expected, which is empty when the text is accepted.
    QTest::newRow("whole") << "1500" << "1500" << QString();
    QTest::newRow("satang") << " 1234.5 " << "1234.5" << QString();
    // A comma is accepted only between groups of three digits; "12,34" below is refused.
    QTest::newRow("thousands") << "1,234.50" << "1234.5" << QString();
    QTest::newRow("zero") << "0" << "0" << QString();
    QTest::newRow("point last") << "12." << "12" << QString();
    QTest::newRow("point first") << ".5" << "0.5" << QString();
    QTest::newRow("empty") << "" << "" << CashUpText::NotANumber;
    QTest::newRow("letters") << "12a" << "" << CashUpText::NotANumber;
    QTest::newRow("misplaced comma") << "12,34" << "" << CashUpText::NotANumber;
    // A minus sign is reported as Negative ahead of any size check, even for the 21-digit text in
    // the last row.
    QTest::newRow("negative") << "-5" << "" << CashUpText::Negative;
    QTest::newRow("three decimals") << "10.125" << "" << CashUpText::TooManyDecimals;
    // The largest accepted amount; the row after it is one satang higher and is TooLarge.
    QTest::newRow("the largest") << "99,999,999,999.99"
                                 << "99999999999.99" << QString();
    QTest::newRow("a satang more") << "100000000000"
                                   << "" << CashUpText::TooLarge;
    QTest::newRow("sixteen digits") << "99999999999999.99"
                                    << "" << CashUpText::TooLarge;
    // Digits beyond what the number parser can hold still report TooLarge, not NotANumber.
    QTest::newRow("past the parser") << "123456789012345678901"
                                     << "" << CashUpText::TooLarge;
    QTest::newRow("large and negative") << "-123456789012345678901"
                                        << "" << CashUpText::Negative;
}

void TestCashUp::countedCash()
{
    QFETCH(QString, typed);
    QFETCH(QString, amount);
    QFETCH(QString, error);
    QString message;
    // A refusal sets the message; an accepted text leaves it empty, and exactly then an amount
    // comes back.
    const std::optional<Money> read = ReadCountedCash(typed, &message);
    QCOMPARE(message, error);
    QCOMPARE(read.has_value(), error.isEmpty());
    // toPlainString has no separators and drops trailing zeros, e.g. "1,234.50" comes back as
    // "1234.5".
    if (read)
        QCOMPARE(read->toPlainString(), amount);
}

void TestCashUp::largestCountComesBackExactly()
{
    TestDatabase db;
    const QDateTime now = at(QStringLiteral("2005-09-21 22:00:00"));
    // A null message pointer is passed because this text is known to be accepted.
    const Money largest = *ReadCountedCash(QStringLiteral("99999999999.99"), nullptr);
    const CashUp stored = RecordCashUp(CounterConnection(), now, Money(), largest, QString());
    const std::optional<CashUp> read = ReadCashUp(CounterConnection(), stored.id);
    QVERIFY(read);
    QCOMPARE(read->counted, largest);
    // With zero float and no payments, the difference equals the count itself.
    QCOMPARE(read->difference, largest);
    // The same value must come back through the read, the listing and the raw column, with no
    // rounding at this size.
    QCOMPARE(ListCashUps(CounterConnection(), now.date(), now.date()).value(0).counted, largest);
    QCOMPARE(Money::fromVariant(SelectValue(QStringLiteral("Select CupCounted From CashUp"))), largest);
}

void TestCashUp::sheetShowsTheFigures()
{
    CashUp cashUp;
    cashUp.time = at(QStringLiteral("2005-09-21 22:00:00"));
    cashUp.cash = {3, baht("1200"), baht("20"), baht("1180")};
    cashUp.promptPay = {1, baht("40"), Money(), baht("40")};
    cashUp.counted = baht("1170.5");
    cashUp.difference = baht("-9.5");
    // 120 discount lines with IDs of "2005" plus a seven-digit number, enough to spill onto more
    // than one page.
    for (int i = 0; i < 120; ++i)
        cashUp.discounts.append({QStringLiteral("2005%1").arg(i + 1, 7, 10, QLatin1Char('0')),
                                 QStringLiteral("07"), cashUp.time, baht("1")});
    const QList<ReportPage> pages = BuildCashUpSheet(cashUp, QStringLiteral("ร้านทดสอบ"));
    QVERIFY(pages.size() > 1);
    const ReportPage& first = pages.first();
    QCOMPARE(first.find(QStringLiteral("txtCashNetAmt"))->text, QStringLiteral("1,180.00"));
    // Paid net is cash 1180 plus PromptPay 40, shown as 1,220.00 with thousands separators and two
    // decimals.
    QCOMPARE(first.find(QStringLiteral("txtPaidNetAmt"))->text, QStringLiteral("1,220.00"));
    // Expected cash is the zero float plus the 1180 cash net, not the counted 1170.5.
    QCOMPARE(first.find(QStringLiteral("txtExpectedCash"))->text, QStringLiteral("1,180.00"));
    QCOMPARE(first.find(QStringLiteral("txtDifference"))->text, QStringLiteral("-9.50"));
    // The page label is a fixed Thai word followed by "1/" and the page count.
    QCOMPARE(first.find(QStringLiteral("lblPage"))->text, QStringLiteral("หน้า 1/%1").arg(pages.size()));
    int listed = 0;
    for (const ReportPage& page : pages) {
        listed += int(page.texts(QStringLiteral("txtDiscStmID")).size());
        // Nothing runs into the page footer.
        for (const ReportItem& item : page.items) {
            // Footer items are skipped; every other item on every page must end above the top of
            // the page label.
            if (item.band != ReportBand::PageFooter)
                QVERIFY(item.box.bottom() < page.find(QStringLiteral("lblPage"))->box.top());
        }
    }
    // All 120 discount IDs appear across the pages, none lost at a page break.
    QCOMPARE(listed, 120);
    // Signed at the end by who hands the drawer over and who takes it, each on a line of their own.
    const ReportPage& last = pages.last();
    const ReportItem* handOver = last.find(QStringLiteral("lblHandOver"));
    const ReportItem* receive = last.find(QStringLiteral("lblReceive"));
    QVERIFY(handOver && receive);
    QCOMPARE(handOver->text, QStringLiteral("ผู้ส่งมอบ"));
    QCOMPARE(receive->text, QStringLiteral("ผู้รับมอบ"));
    // Rule items whose top lies within 300 units above the hand-over label count as signature
    // lines; two are expected.
    int signLines = 0;
    for (const ReportItem& item : last.items) {
        if (item.kind == ReportItem::Rule && item.box.top() < handOver->box.top() &&
            item.box.top() > handOver->box.top() - 300)
            ++signLines;
    }
    QCOMPARE(signLines, 2);
}

void TestCashUp::sheetOnTheRoll_data()
{
    // Roll widths in millimetres; each row builds the same sheet for that roll.
    QTest::addColumn<int>("millimetres");
    QTest::newRow("58 mm") << 58;
    QTest::newRow("80 mm") << 80;
}

void TestCashUp::sheetOnTheRoll()
{
    QFETCH(int, millimetres);
    CashUp cashUp;
    cashUp.from = at(QStringLiteral("2005-09-21 08:00:00"));
    cashUp.time = at(QStringLiteral("2005-09-21 22:00:00"));
    cashUp.cash = {312, baht("123456.75"), baht("1020"), baht("122436.75")};
    cashUp.promptPay = {41, baht("9040"), Money(), baht("9040")};
    cashUp.cancelledCount = 2;
    cashUp.cancelledAmount = baht("60");
    cashUp.counted = baht("122400");
    cashUp.difference = baht("-36.75");
    cashUp.note = QStringLiteral("ทอนเงินผิดให้ลูกค้าเครื่องที่เจ็ดตอนบ่ายสามโมงครึ่งและยังไม่ได้คืน");
    cashUp.discounts.append({QStringLiteral("20050000123"), QStringLiteral("07"), cashUp.time, baht("1020")});
    cashUp.cancellations.append(
        {QStringLiteral("20050000009"), QStringLiteral("12"), cashUp.time, baht("30")});
    // Large totals, a long Thai shop name and a long note test wrapping on the narrow roll.
    const RollSheet sheet =
        BuildCashUpRoll(cashUp, QStringLiteral("ร้านอินเทอร์เน็ตคาเฟ่สมชายและเพื่อนทั้งหมด"), millimetres);

    // Paper width is in twips (1440 to the inch, 25.4 mm to the inch), so 80 mm is about 4535
    // twips and rounds back to 80.
    QCOMPARE(qRound(sheet.paper.width * 25.4 / 1440), millimetres);
    QCOMPARE(sheet.page.texts(QStringLiteral("txtCashNetAmt")), QStringList{QStringLiteral("122,436.75")});
    QCOMPARE(sheet.page.texts(QStringLiteral("txtDifference")), QStringList{QStringLiteral("-36.75")});
    // The station is shown with a "com-" prefix.
    QCOMPARE(sheet.page.texts(QStringLiteral("txtDiscComID")), QStringList{QStringLiteral("com-07")});
    // The note may wrap over several txtNote items, so the pieces are joined and spaces removed
    // before comparing them with the prefixed note.
    QCOMPARE(sheet.page.texts(QStringLiteral("txtNote")).join(QString()).remove(QLatin1Char(' ')),
             QString(QStringLiteral("หมายเหตุ: ") + cashUp.note).remove(QLatin1Char(' ')));
    // The signatures close the sheet, the receiver's last.
    const ReportItem& last = sheet.page.items.last();
    QCOMPARE(last.name, QStringLiteral("lblReceive"));
    QCOMPARE(last.text, QStringLiteral("ผู้รับมอบ"));
    QCOMPARE(sheet.page.texts(QStringLiteral("lblHandOver")), QStringList{QStringLiteral("ผู้ส่งมอบ")});
    // The last item must end within the printable height: paper height less the top and bottom
    // margins.
    QVERIFY(sheet.paper.height - sheet.paper.bottomMargin - sheet.paper.topMargin >= last.box.bottom());

    // QTemporaryDir removes the directory, and the PDF inside it, when dir goes out of scope.
    QTemporaryDir dir;
    CheckRollSheet(sheet, dir.filePath(QStringLiteral("cashup.pdf")));
}

void TestCashUp::fullResetStartsAfresh()
{
    TestDatabase db;
    pay(QStringLiteral("01"), QStringLiteral("2026-01-05 09:00:00"), QStringLiteral("2026-01-05 10:00:00"),
        Money(), PaymentMethod::PromptPay);
    RecordCashUp(CounterConnection(), at(QStringLiteral("2026-01-05 11:00:00")), Money(), Money(), QString());
    // DeleteAllData empties CashUp and StatementPayment, as checked next.
    FullReset::DeleteAllData(CounterConnection());
    QCOMPARE(db.count(QStringLiteral("CashUp")), 0);
    QCOMPARE(db.count(QStringLiteral("StatementPayment")), 0);
    // Numbering starts again at 1: the new rental belongs to the new shift.
    pay(QStringLiteral("01"), QStringLiteral("2026-01-05 12:00:00"), QStringLiteral("2026-01-05 13:00:00"),
        Money(), PaymentMethod::Cash);
    // The one payment after the reset counts in the open shift; the PromptPay payment and the
    // cash-up made before the reset are gone.
    QCOMPARE(ReadOpenShift(CounterConnection(), at(QStringLiteral("2026-01-05 14:00:00"))).cash.count, 1);
}

QTEST_MAIN(TestCashUp)
#include "tst_cashup.moc"
