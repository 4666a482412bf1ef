/*
 * Checks that the figures behind the day, hour and station charts agree with the income summary
 * report over the same statements. `summarised` reads the report rows, and `charted` rebuilds the
 * same lines from `IncomeByDay`. `charted` adds an extra line only when the hour or station totals
 * drift. The first test compares the two after paid rentals, after direct SQL edits to Statement,
 * after `RunStartup` and after a full reset. The second pins exact hour and station values for
 * three hand-placed rentals.
 */
#include "base/formatting.h"
#include "domain/fullreset.h"
#include "domain/rentals.h"
#include "domain/stationboard.h"
#include "domain/yearfigures.h"
#include "paper/reportlayout.h"
#include "paper/reportqueries.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"
#include "support/testdatabase.h"

#include <QTest>

namespace {

// The range covers every day either test writes, so no statement falls outside it.
const QDate From(2005, 1, 1);
const QDate To(2007, 12, 31);

// The income summary's day lines (date, net) and its grand totals, as the report shows them.
QStringList summarised()
{
    // Report cells are found by field name through the layout, because a row holds values by
    // position only.
    const QStringList fields = ReportLayoutFor(ReportKind::IncomeSummary).fields();
    const auto source = OpenReportRows(CounterConnection(), ReportKind::IncomeSummary, From, To);
    QStringList lines;
    for (const ReportRow& row : source->rows(0, source->rowCount())) {
        const auto value = [&](const char* field) { return row.value(fields.indexOf(QLatin1String(field))); };
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(fromDbMoment(value("MaxOfStmTimeOut")).date().toString(Qt::ISODate))
                     .arg(Money::fromVariant(value("SumOfStmAmt")).units())
                     .arg(Money::fromVariant(value("SumOfStmDiscAmt")).units())
                     .arg(Money::fromVariant(value("SumOfStmNetAmt")).units());
    }
    const QList<Money> totals = source->totals();
    // Only the third total, the net, is kept, since `charted` can rebuild the net total alone.
    lines << QStringLiteral("total %1").arg(totals.value(2).units());
    return lines;
}

// The same from the figures behind the day chart; the hour and station charts must reach the same
// net total and the same number of rentals and minutes as the statements.
QStringList charted()
{
    QStringList lines;
    Money net;
    qint64 count = 0;
    for (const DayIncome& day : IncomeByDay(CounterConnection(), From, To)) {
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(day.day.toString(Qt::ISODate))
                     .arg(day.rent.units())
                     .arg(day.discount.units())
                     .arg(day.net.units());
        net += day.net;
        count += day.count;
    }
    lines << QStringLiteral("total %1").arg(net.units());
    Money hourNet;
    qint64 hourCount = 0;
    for (const HourIncome& hour : IncomeByHour(CounterConnection(), From, To)) {
        hourNet += hour.net;
        hourCount += hour.count;
    }
    // The extra line appears only on disagreement, so the QCOMPARE fails and prints the hour sums;
    // on agreement `charted` has exactly the summary's lines.
    if (hourNet != net || hourCount != count)
        lines << QStringLiteral("hours %1 %2").arg(hourNet.units()).arg(hourCount);
    qint64 minutes = 0;
    qint64 stationCount = 0;
    for (const StationUse& station : StationUseShares(CounterConnection(), From, To)) {
        minutes += station.minutes;
        stationCount += station.count;
    }
    // Station minutes are checked against a direct sum of StmTimeUse, because the summary report
    // carries no minutes.
    const qint64 scannedMinutes =
        SelectValue(QStringLiteral(
                        "Select Coalesce(Sum(StmTimeUse), 0) From Statement Where StmDate Between ? And ?"),
                    {DateToCode(From), DateToCode(To)})
            .toLongLong();
    if (minutes != scannedMinutes || stationCount != count)
        lines << QStringLiteral("stations %1 %2").arg(minutes).arg(stationCount);
    return lines;
}

void pay(const QString& comId, const QDateTime& in, const QDateTime& out, Money discount)
{
    // Puts the station into a checked-in state starting at `in`, then checks it out at `out` and
    // records the payment.
    ExecuteSql(
        QStringLiteral("Update Computer Set CustID = '', CustName = 'ลูกค้า', ComChkIn = ?, ComRecSts = '1',"
                       " ComTimeLock = 0 Where ComID = ?"),
        {toDbMoment(in), comId});
    RecordPayment(CounterConnection(), *PrepareCheckOut(CounterConnection(), comId, out), discount,
                  PaymentMethod::PromptPay);
}

} // namespace

class TestYearFigures : public QObject
{
    Q_OBJECT
private slots:
    void equalTheIncomeSummaryThroughEveryChange();
    void hoursAndStations();
};

void TestYearFigures::equalTheIncomeSummaryThroughEveryChange()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("ร้าน"), Money::fromUnits(125000), Money::fromBaht(7), 10);
    const QList<QDate> days = {QDate(2005, 9, 20), QDate(2005, 9, 21), QDate(2005, 12, 31), QDate(2006, 1, 1),
                               QDate(2006, 9, 21)};
    int n = 0;
    for (const QDate day : days) {
        for (int i = 0; i < 4; ++i, ++n) {
            // Four check-outs a day at 09:00, 12:07, 15:14 and 18:21 for i = 0..3.
            const QDateTime out(day, QTime(9 + 3 * i, 7 * i));
            // Stations cycle "01" to "09". Each check-in is 5 + 37n minutes before check-out, so n
            // = 16 (09:00 on 2006-09-21, 597 minutes) begins at 23:03 the day before. The discount
            // is zero when n is a multiple of 3 and otherwise 2500 × (n mod 5) units: n = 2 gives
            // 5000, n = 5 gives 0.
            pay(QStringLiteral("0%1").arg(1 + n % 9), out.addSecs(-60 * (5 + 37 * n)), out,
                Money::fromUnits(n % 3 == 0 ? 0 : 2500 * (n % 5)));
        }
    }
    QCOMPARE(charted(), summarised());

    // Writers outside the program: a row deleted, an amount changed, a row moved to another day,
    // another hour and another station.
    ExecuteSql(QStringLiteral(
        "Delete From Statement Where StmID = (Select StmID From Statement Where StmDate = '20050921'"
        " Order By StmTimeOut Desc Limit 1)"));
    ExecuteSql(
        QStringLiteral("Update Statement Set StmAmt = StmAmt + 0.5, StmNetAmt = StmNetAmt + 0.5"
                       " Where StmID = (Select Min(StmID) From Statement Where StmDate = '20051231')"));
    ExecuteSql(QStringLiteral(
        "Update Statement Set StmDate = '20050920', StmTimeOut = '2005-09-20 23:59:00', StmComID = '54',"
        " StmTimeUse = StmTimeUse + 10 Where StmID = (Select Max(StmID) From Statement"
        " Where StmDate = '20060101')"));
    QCOMPARE(charted(), summarised());

    // A startup on this date must leave the chart figures in step with the summary.
    RunStartup(CounterConnection(), QDateTime(QDate(2006, 9, 21), QTime(8, 0)));
    QCOMPARE(charted(), summarised());

    FullReset::DeleteAllData(CounterConnection());
    QCOMPARE(charted(), summarised());
    // After the reset the per-hour and per-station tables must be empty as well, not just agree.
    QCOMPARE(db.count(QStringLiteral("StatementHour")) + db.count(QStringLiteral("StatementStation")), 0);
}

void TestYearFigures::hoursAndStations()
{
    TestDatabase db;
    // 09:00-10:30 on 02, 23:00-00:30 on 02 (paid the next day), 13:00-13:30 on 05.
    pay(QStringLiteral("02"), QDateTime(QDate(2005, 9, 20), QTime(9, 0)),
        QDateTime(QDate(2005, 9, 20), QTime(10, 30)), Money());
    pay(QStringLiteral("02"), QDateTime(QDate(2005, 9, 20), QTime(23, 0)),
        QDateTime(QDate(2005, 9, 21), QTime(0, 30)), Money());
    pay(QStringLiteral("05"), QDateTime(QDate(2005, 9, 21), QTime(13, 0)),
        QDateTime(QDate(2005, 9, 21), QTime(13, 30)), Money::fromBaht(1));

    // Hours follow the check-out time. The rental ending at 00:30 on the 21st lands in hour 0, and
    // the 09:00–10:30 one lands in hour 10.
    const QList<HourIncome> hours = IncomeByHour(CounterConnection(), QDate(2005, 9, 20), QDate(2005, 9, 21));
    QCOMPARE(hours.size(), 24);
    QCOMPARE(hours.at(0).count, 1);
    QCOMPARE(hours.at(0).net, Money::fromBaht(30));
    QCOMPARE(hours.at(10).net, Money::fromBaht(30));
    // The half-hour rental on "05" nets 9 baht after its 1-baht discount.
    QCOMPARE(hours.at(13).net, Money::fromBaht(9));
    QCOMPARE(hours.at(12).count, 0);

    const QList<StationUse> stations =
        StationUseShares(CounterConnection(), QDate(2005, 9, 20), QDate(2005, 9, 21));
    // There is one entry for each of 54 stations, used or not; station "01" at index 0 has a share
    // of 0. Station "02" has 90 + 90 = 180 minutes, and its share is 180 over the 2880 minutes of
    // the two days, 0.0625.
    QCOMPARE(stations.size(), 54);
    QCOMPARE(stations.at(1).comId, QStringLiteral("02"));
    QCOMPARE(stations.at(1).minutes, 180);
    QCOMPARE(stations.at(1).share, 180.0 / (2 * 24 * 60));
    QCOMPARE(stations.at(4).minutes, 30);
    QCOMPARE(stations.at(0).share, 0.0);

    // One day: only what was paid that day.
    QCOMPARE(StationUseShares(CounterConnection(), QDate(2005, 9, 20), QDate(2005, 9, 20)).at(1).minutes, 90);
    // The two rentals paid on the 21st form a single day line.
    QCOMPARE(IncomeByDay(CounterConnection(), QDate(2005, 9, 21), QDate(2005, 9, 21)).size(), 1);
}

QTEST_GUILESS_MAIN(TestYearFigures)
#include "tst_yearfigures.moc"
