/*
 * Tests the counter's startup routine against a fresh test database each time. It covers creating
 * a default settings row on first start and reading settings that already exist. It covers purging
 * statements and deleted-statement records older than a year, either at once or, when more than a
 * day's rows are due, later in batches through StatementPurge. It also covers freeing stations
 * above the configured count, reading occupied stations with their overdue flag, the station count
 * used when no settings row exists, and how station counts map to button counts.
 */
#include "base/stations.h"
#include "domain/statementpurge.h"
#include "domain/stationboard.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"
#include "support/testdatabase.h"

#include <QSignalSpy>
#include <QTest>

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void firstStartCreatesTheSettingsRow();
    void existingSettingsAreRead();
    void purgeKeepsTheLastYear_data();
    void purgeKeepsTheLastYear();
    void stationsAboveTheCountAreFreed();
    void occupiedStationsAndOverdueRows_data();
    void occupiedStationsAndOverdueRows();
    void stationCountWithoutSettingsRow();
    void buttonCount_data();
    void buttonCount();
};

// The first run creates the defaults; the second run, a day later, must find that row and not add
// another.
void TestStartup::firstStartCreatesTheSettingsRow()
{
    TestDatabase db;
    const StartupResult result = RunStartup(CounterConnection(), QDateTime(QDate(2005, 9, 21), QTime(9, 0)));
    QCOMPARE(result.shop.cafeName, QStringLiteral("ร้านอินเตอร์เน็ต"));
    QCOMPARE(result.shop.stationCount, 10);
    QCOMPARE(result.board.stationCount, 10);
    QSqlQuery row = OpenRecordset(QStringLiteral("Select * From CafeSetup"));
    QVERIFY(row.next());
    QCOMPARE(row.value(QStringLiteral("CafeAddress")).toString(), QStringLiteral("ร้านอินเตอร์เน็ต"));
    QCOMPARE(Money::fromVariant(row.value(QStringLiteral("CafeRentRate"))), Money::fromBaht(20));
    QCOMPARE(Money::fromVariant(row.value(QStringLiteral("CafeMinRentAmt"))), Money());
    QCOMPARE(row.value(QStringLiteral("CafeIsUse")).toString(), QStringLiteral("0"));
    QCOMPARE(row.value(QStringLiteral("CafeRecSts")).toString(), QStringLiteral("1"));
    QVERIFY(!row.next());

    RunStartup(CounterConnection(), QDateTime(QDate(2005, 9, 22), QTime(9, 0)));
    QCOMPARE(db.count(QStringLiteral("CafeSetup")), 1);
}

void TestStartup::existingSettingsAreRead()
{
    TestDatabase db;
    // A name with both quote kinds and a percent sign must come back unchanged.
    db.setSettings(QStringLiteral("ร้าน O'Neil \"100%\""), Money::fromBaht(15), Money::fromBaht(5), 12);
    const StartupResult result = RunStartup(CounterConnection(), QDateTime(QDate(2005, 9, 21), QTime(9, 0)));
    QCOMPARE(result.shop.cafeName, QStringLiteral("ร้าน O'Neil \"100%\""));
    QCOMPARE(result.shop.stationCount, 12);
}

void TestStartup::purgeKeepsTheLastYear_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("lastPurged");
    QTest::addColumn<bool>("severalDays");
    // lastPurged is one year before today. 29 February 2008 maps to 28 February 2007, and 1
    // January crosses a year boundary.
    const QList<std::pair<const char*, QList<QDate>>> rows = {
        {"21 September", {QDate(2005, 9, 21), QDate(2004, 9, 21)}},
        {"29 February", {QDate(2008, 2, 29), QDate(2007, 2, 28)}},
        {"1 January", {QDate(2006, 1, 1), QDate(2005, 1, 1)}}};
    for (const auto& [name, days] : rows) {
        QTest::addRow("%s, one day", name) << days.at(0) << days.at(1) << false;
        QTest::addRow("%s, several days", name) << days.at(0) << days.at(1) << true;
    }
}

void TestStartup::purgeKeepsTheLastYear()
{
    QFETCH(QDate, today);
    QFETCH(QDate, lastPurged);
    QFETCH(bool, severalDays);
    TestDatabase db;
    // Rows fall on lastPurged, the day after it and today; severalDays adds one 30 days earlier.
    // Only the rows on or before lastPurged should go, leaving 2 in each table.
    QList<QDate> days = {lastPurged, lastPurged.addDays(1), today};
    if (severalDays)
        days.prepend(lastPurged.addDays(-30));
    int number = 0;
    for (const QDate day : days) {
        const QDateTime out(day, QTime(12, 0));
        // "2000" followed by the number padded to seven digits, e.g. 20000000001 for the first
        // row.
        const QString id = QStringLiteral("2000%1").arg(++number, 7, 10, QLatin1Char('0'));
        db.addStatement(id, QString(), QStringLiteral("x"), out.addSecs(-600), out, Money::fromBaht(10));
        // Each statement gets a matching deleted-statement record, so the purge is checked on both
        // tables.
        ExecuteSql(QStringLiteral("Insert Into StatementDelete (StmID, StmDate, StmComID, StmResn)"
                                  " Select StmID, StmDate, StmComID, '***' From Statement Where StmID = ?"),
                   {id});
    }
    const StartupResult result = RunStartup(CounterConnection(), QDateTime(today, QTime(8, 0)));
    // More than a day's rows are left for after the board is shown, then go in batches.
    if (severalDays) {
        // The deferred purge gets lastPurged as yyyyMMdd, and no row has been removed yet.
        QCOMPARE(result.purgeLater, lastPurged.toString(QStringLiteral("yyyyMMdd")));
        QCOMPARE(db.count(QStringLiteral("Statement")), days.size());
        // One row per batch makes each deletion its own step; setting 0 afterwards restores the
        // batch size for later tests.
        StatementPurge::setBatchRows(1);
        StatementPurge purge(CounterConnection(), result.purgeLater);
        QVERIFY(StatementPurge::tidying());
        QSignalSpy progressed(&purge, &StatementPurge::progressed);
        purge.start();
        QTRY_VERIFY(purge.done());
        StatementPurge::setBatchRows(0);
        QVERIFY(!StatementPurge::tidying());
        QVERIFY(progressed.size() >= 3);
    } else {
        QCOMPARE(result.purgeLater, QString());
    }
    for (const QString& table : {QStringLiteral("Statement"), QStringLiteral("StatementDelete")}) {
        QCOMPARE(db.count(table), 2);
        QCOMPARE(SelectValue(QStringLiteral("Select min(StmDate) From ") + table).toString(),
                 lastPurged.addDays(1).toString(QStringLiteral("yyyyMMdd")));
    }
}

void TestStartup::stationsAboveTheCountAreFreed()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 12);
    const QDateTime now(QDate(2005, 9, 21), QTime(15, 0));
    // Station 12 lies within the count of 12 and stays occupied; 13 and 54 lie above it and are
    // freed without any statement being written.
    for (const QString& id : {QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("54")})
        db.occupy(id, QString(), QStringLiteral("guest ") + id, now.addSecs(-3600));
    const StartupResult result = RunStartup(CounterConnection(), now);
    QCOMPARE(result.board.occupied.size(), 1);
    QCOMPARE(result.board.occupied.first().comId, QStringLiteral("12"));
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComRecSts = '1'")), 1);
    QCOMPARE(db.count(QStringLiteral("Statement")), 0);
    QCOMPARE(db.count(QStringLiteral("StatementDelete")), 0);
}

void TestStartup::occupiedStationsAndOverdueRows_data()
{
    QTest::addColumn<int>("minutesAgo");
    QTest::addColumn<int>("timeLock");
    QTest::addColumn<bool>("overdue");
    // Overdue only when the minutes used exceed the time lock; a lock of 0 means no booked time,
    // so the station is never overdue.
    QTest::newRow("61 of 60 minutes") << 61 << 60 << true;
    QTest::newRow("exactly 60 of 60") << 60 << 60 << false;
    QTest::newRow("no booked time") << 600 << 0 << false;
}

void TestStartup::occupiedStationsAndOverdueRows()
{
    QFETCH(int, minutesAgo);
    QFETCH(int, timeLock);
    TestDatabase db;
    const QDateTime now(QDate(2005, 9, 21), QTime(15, 0, 10));
    // The padded id and name must come back trimmed.
    db.occupy(QStringLiteral("03"), QStringLiteral(" 00012 "), QStringLiteral(" สมชาย ใจดี "), now.addSecs(-60 * minutesAgo),
              timeLock);
    const StartupResult result = RunStartup(CounterConnection(), now);
    QCOMPARE(result.board.occupied.size(), 1);
    const OccupiedStation& station = result.board.occupied.first();
    QCOMPARE(station.custId, QStringLiteral("00012"));
    QCOMPARE(station.custName, QStringLiteral("สมชาย ใจดี"));
    QCOMPARE(station.checkIn, now.addSecs(-60 * minutesAgo));
    QCOMPARE(station.timeLock, timeLock);
    QTEST(station.overdue, "overdue");
}

void TestStartup::stationCountWithoutSettingsRow()
{
    TestDatabase db;
    // With no settings row the count read is 20; once a row says 7, that is what is read.
    QCOMPARE(ReadStationCount(CounterConnection()), 20);
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 7);
    QCOMPARE(ReadStationCount(CounterConnection()), 7);
}

void TestStartup::buttonCount_data()
{
    QTest::addColumn<int>("stations");
    QTest::addColumn<int>("buttons");
    // The rows expect counts to round up to a multiple of 6, with 6 the least: 10 gives 12, 20
    // gives 24, and 54, already a multiple, stays 54.
    QTest::newRow("1") << 1 << 6;
    QTest::newRow("6") << 6 << 6;
    QTest::newRow("10") << 10 << 12;
    QTest::newRow("12") << 12 << 12;
    QTest::newRow("20") << 20 << 24;
    QTest::newRow("54") << 54 << 54;
}

void TestStartup::buttonCount()
{
    QFETCH(int, stations);
    QTEST(Stations::buttonCount(stations), "buttons");
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
