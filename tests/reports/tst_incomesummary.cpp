/*
 * Checks that the income summary report matches a plain GROUP BY over Statement, and that the
 * rental listings match the qStmn1 view. `grouped` and `listingHeadScanned` compute their side
 * with direct SQL, while `summarised` and `listingHead` read the report sources. The first test
 * keeps the two sides equal through paid rentals, direct SQL edits, a yearly purge in small
 * batches and a full reset. The data-driven test fills 300 statements and compares a listing's
 * first page and later pages with the view ordered the same way.
 */
#include "base/formatting.h"
#include "domain/fullreset.h"
#include "domain/rentals.h"
#include "domain/statementpurge.h"
#include "domain/stationboard.h"
#include "paper/reportlayout.h"
#include "paper/reportqueries.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"
#include "support/testdatabase.h"

#include <QScopeGuard>
#include <QTest>

namespace {

const QDate From(2005, 1, 1);
const QDate To(2007, 12, 31);

QString line(const QVariant& lastOut, Money amount, Money discount, Money net)
{
    return QStringLiteral("%1 | %2 | %3 | %4")
        .arg(lastOut.toString())
        .arg(amount.units())
        .arg(discount.units())
        .arg(net.units());
}

// The day lines as the GROUP BY over Statement gives them, then the grand totals.
QStringList grouped()
{
    // One line per StmDate, in date order. The grand totals are summed here in the test rather
    // than read from SQL, to match the report's totals line.
    QSqlQuery query = OpenRecordset(QStringLiteral("Select Max(StmTimeOut), Sum(StmAmt), Sum(StmDiscAmt), Sum(StmNetAmt)"
                                                   " From Statement Where StmDate Between ? And ?"
                                                   " Group By StmDate Order By StmDate"),
                                    {DateToCode(From), DateToCode(To)});
    QStringList lines;
    Money amount, discount, net;
    while (query.next()) {
        lines << line(query.value(0), Money::fromVariant(query.value(1)), Money::fromVariant(query.value(2)),
                      Money::fromVariant(query.value(3)));
        amount += Money::fromVariant(query.value(1));
        discount += Money::fromVariant(query.value(2));
        net += Money::fromVariant(query.value(3));
    }
    lines << line(QStringLiteral("total"), amount, discount, net);
    return lines;
}

// The day lines and totals of the income summary report.
QStringList summarised()
{
    const QStringList fields = ReportLayoutFor(ReportKind::IncomeSummary).fields();
    const auto source = OpenReportRows(CounterConnection(), ReportKind::IncomeSummary, From, To);
    QStringList lines;
    for (const ReportRow& row : source->rows(0, source->rowCount())) {
        const auto value = [&](const char* field) { return row.value(fields.indexOf(QLatin1String(field))); };
        lines << line(value("MaxOfStmTimeOut"), Money::fromVariant(value("SumOfStmAmt")),
                      Money::fromVariant(value("SumOfStmDiscAmt")), Money::fromVariant(value("SumOfStmNetAmt")));
    }
    const QList<Money> totals = source->totals();
    // The report's totals come in the order amount, discount, net.
    lines << line(QStringLiteral("total"), totals.value(0), totals.value(1), totals.value(2));
    return lines;
}

// The rental listing's count and totals beside the same over its view.
QStringList listingHead()
{
    const auto source = OpenReportRows(CounterConnection(), ReportKind::RentalsByTimeOut, From, To);
    // The row count comes first, then each total in the order the source returns them.
    QStringList ours{QString::number(source->rowCount())};
    for (const Money total : source->totals())
        ours << QString::number(total.units());
    return ours;
}

QStringList listingHeadScanned()
{
    // An aggregate without Group By yields exactly one row, even over no rows, so the single
    // `next()` always lands on it.
    QSqlQuery query = OpenRecordset(QStringLiteral("Select Count(*), Sum(StmAmt), Sum(StmDiscAmt), Sum(StmNetAmt) From qStmn1"
                                                   " Where StmDate Between ? And ?"),
                                    {DateToCode(From), DateToCode(To)});
    query.next();
    QStringList scanned{query.value(0).toString()};
    for (int i = 1; i <= 3; ++i)
        scanned << QString::number(Money::fromVariant(query.value(i)).units());
    return scanned;
}

void pay(const QString& comId, const QDateTime& in, const QDateTime& out, Money discount)
{
    ExecuteSql(QStringLiteral("Update Computer Set CustID = '', CustName = 'ลูกค้า', ComChkIn = ?, ComRecSts = '1',"
                              " ComTimeLock = 0 Where ComID = ?"),
               {toDbMoment(in), comId});
    const std::optional<RentalBill> bill = PrepareCheckOut(CounterConnection(), comId, out);
    QVERIFY(bill);
    RecordPayment(CounterConnection(), *bill, discount);
}

} // namespace

class TestIncomeSummary : public QObject
{
    Q_OBJECT
private slots:
    void equalsTheGroupByThroughEveryChange();
    void listingsReadTheViewInTheirOrder_data();
    void listingsReadTheViewInTheirOrder();
};

void TestIncomeSummary::equalsTheGroupByThroughEveryChange()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("ร้าน"), Money::fromUnits(125000), Money::fromBaht(7), 10);
    // Payments on five days over two years, with discounts in satang; two on one station at once.
    const QList<QDate> days = {QDate(2005, 9, 20), QDate(2005, 9, 21), QDate(2005, 12, 31), QDate(2006, 1, 1),
                               QDate(2006, 9, 21)};
    int n = 0;
    for (const QDate day : days) {
        for (int i = 0; i < 4; ++i, ++n) {
            // Same pattern as the year-figures test: four check-outs per day, and some check-ins
            // fall on the previous day.
            const QDateTime out(day, QTime(9 + 3 * i, 7 * i));
            pay(QStringLiteral("0%1").arg(1 + n % 9), out.addSecs(-60 * (5 + 37 * n)), out,
                Money::fromUnits(n % 3 == 0 ? 0 : 2500 * (n % 5)));
        }
    }
    // Five days with four payments each.
    QCOMPARE(db.count(QStringLiteral("Statement")), 20);
    QCOMPARE(summarised(), grouped());
    QCOMPARE(listingHead(), listingHeadScanned());

    // A writer outside the program: the day's latest check-out deleted, an amount changed, a row
    // moved to another day.
    ExecuteSql(QStringLiteral("Delete From Statement Where StmID = (Select StmID From Statement Where StmDate = '20050921'"
                              " Order By StmTimeOut Desc Limit 1)"));
    ExecuteSql(QStringLiteral("Update Statement Set StmAmt = StmAmt + 0.5, StmNetAmt = StmNetAmt + 0.5"
                              " Where StmID = (Select Min(StmID) From Statement Where StmDate = '20051231')"));
    ExecuteSql(QStringLiteral("Update Statement Set StmDate = '20050920'"
                              " Where StmID = (Select Max(StmID) From Statement Where StmDate = '20060101')"));
    QCOMPARE(summarised(), grouped());
    QCOMPARE(listingHead(), listingHeadScanned());

    // The yearly purge of a start on 21/09/2006 takes every day up to 21/09/2005: several days, so
    // in batches after the board, the sums in step after each.
    const StartupResult startup = RunStartup(CounterConnection(), QDateTime(QDate(2006, 9, 21), QTime(8, 0)));
    // A start on 2006-09-21 marks every day up to 2005-09-21 for a later purge.
    QCOMPARE(startup.purgeLater, QStringLiteral("20050921"));
    // A batch size of 2 makes the purge take several batches. The guard restores 0 on any exit
    // from the test, including an early return from a failing QCOMPARE.
    StatementPurge::setBatchRows(2);
    auto batches = qScopeGuard([] { StatementPurge::setBatchRows(0); });
    StatementPurge purge(CounterConnection(), startup.purgeLater);
    int batchesOutOfStep = 0;
    // After each batch the summary is compared again, and every mismatch is counted. The test then
    // requires none, so the sums stay in step mid-purge.
    connect(&purge, &StatementPurge::progressed, this,
            [&] { batchesOutOfStep += summarised() != grouped(); });
    purge.start();
    // QTRY_VERIFY keeps the event loop running, which lets the purge advance and its `progressed`
    // signals arrive.
    QTRY_VERIFY(purge.done());
    QCOMPARE(batchesOutOfStep, 0);
    QCOMPARE(db.count(QStringLiteral("Statement"), QStringLiteral("StmDate <= '20050921'")), 0);
    // 2005-09-20 and 2005-09-21 are purged. That leaves 2005-12-31, 2006-01-01 (three rows after
    // the move) and 2006-09-21, which gives three day lines plus the total: 4.
    QCOMPARE(summarised().size(), 4);
    QCOMPARE(summarised(), grouped());
    QCOMPARE(listingHead(), listingHeadScanned());

    FullReset::DeleteAllData(CounterConnection());
    QCOMPARE(summarised(), grouped());
    // With no statements, only the zero totals line remains.
    QCOMPARE(summarised(), QStringList{line(QStringLiteral("total"), Money(), Money(), Money())});
    QCOMPARE(listingHead(), listingHeadScanned());
}

void TestIncomeSummary::listingsReadTheViewInTheirOrder_data()
{
    // The report kind travels as an int column and is cast back in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    for (const ReportKind kind : {ReportKind::RentalsByTimeIn, ReportKind::RentalsByTimeOut}) {
        const QByteArray name = kind == ReportKind::RentalsByTimeIn ? "by time in, " : "by time out, ";
        QTest::newRow(QByteArray(name + "every day").constData()) << int(kind) << QDate(2005, 9, 1) << QDate(2005, 9, 30);
        QTest::newRow(QByteArray(name + "first day").constData()) << int(kind) << QDate(2005, 9, 1) << QDate(2005, 9, 1);
        // All rentals fall on 1–10 September, so this range holds only days 9 and 10.
        QTest::newRow(QByteArray(name + "last days").constData()) << int(kind) << QDate(2005, 9, 9) << QDate(2005, 9, 30);
        QTest::newRow(QByteArray(name + "a day in the middle").constData()) << int(kind) << QDate(2005, 9, 5) << QDate(2005, 9, 5);
    }
}

void TestIncomeSummary::listingsReadTheViewInTheirOrder()
{
    QFETCH(int, kind);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    TestDatabase db;
    // Ten days of rentals, some begun the day before, check-ins out of the order of check-outs.
    Transaction transaction;
    for (int i = 0; i < 300; ++i) {
        // Thirty check-outs per day over days 1–10. For example, i = 24 checks out on 1 September
        // at 11:12. Its check-in is (24 × 37) mod 900 = 888 minutes earlier, at 20:24 on 31
        // August.
        const QDateTime out(QDate(2005, 9, 1 + i / 30), QTime(8 + (i * 7) % 15, (i * 13) % 60));
        // IDs are "2005" followed by i + 1 padded to seven digits, so i = 0 gives "20050000001".
        // Amounts are 10 to 16 baht.
        db.addStatement(QStringLiteral("2005%1").arg(i + 1, 7, 10, QLatin1Char('0')), QString(), QStringLiteral("ลูกค้า"),
                        out.addSecs(-60 * ((i * 37) % 900)), out, Money::fromBaht(10 + i % 7));
    }
    transaction.commit();
    const ReportLayout layout = ReportLayoutFor(ReportKind(kind));
    const QStringList fields = layout.fields();
    // StmID breaks ties between equal times, so the expected order is complete.
    QSqlQuery query = OpenRecordset(QStringLiteral("Select * From qStmn1 Where StmDate Between ? And ? Order By ") +
                                        (ReportKind(kind) == ReportKind::RentalsByTimeIn ? QStringLiteral("StmTimeIn")
                                                                                         : QStringLiteral("StmTimeOut")) +
                                        QStringLiteral(", StmID"),
                                    {DateToCode(from), DateToCode(to)});
    QStringList expected;
    while (query.next()) {
        QStringList cells;
        for (const QString& field : fields)
            cells << query.value(field).toString();
        expected << cells.join(QLatin1Char('|'));
    }
    const auto source = OpenReportRows(CounterConnection(), ReportKind(kind), from, to);
    QCOMPARE(source->rowCount(), expected.size());
    const auto text = [](const ReportRow& row) {
        QStringList cells;
        for (const QVariant& value : row)
            cells << value.toString();
        return cells.join(QLatin1Char('|'));
    };
    QStringList firstPage;
    // The first ten rows are compared on their own before the rest are read.
    for (const ReportRow& row : source->rows(0, 10))
        firstPage << text(row);
    QCOMPARE(firstPage, expected.mid(0, 10));
    // The pages after the first are read by their keys.
    QStringList all = firstPage;
    // The remaining rows are read from offset 10 on and appended, and the whole list must match
    // the view in order.
    for (const ReportRow& row : source->rows(10, source->rowCount()))
        all << text(row);
    QCOMPARE(all, expected);
}

QTEST_GUILESS_MAIN(TestIncomeSummary)
#include "tst_incomesummary.moc"
