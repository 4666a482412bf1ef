/*
 * Tests how the shop's single settings row is read, checked and written. ShopSetup::LoadSettings
 * reads the CafeSetup row and writes a default one when the table is empty. CheckStationCount and
 * ShopSettings::fromTexts turn typed text into numbers. SaveSettings writes the row and frees busy
 * stations above a lowered count. Each test builds a fresh TestDatabase, seeds it with
 * setSettings, occupy or plain SQL, calls ShopSetup through CounterConnection, and reads the
 * result back through LoadSettings, row counts or the occupiedStations helper. The data-driven
 * cases pair a _data method that fills the columns with a test method that fetches them.
 */
#include "domain/shopsettings.h"
#include "store/connection.h"
#include "store/database.h"
#include "support/testdatabase.h"

#include <QTest>

namespace {
// A fixed check-in moment given to every occupied station; no test reads it back, so any valid
// moment would do.
const QDateTime CheckIn(QDate(2005, 9, 21), QTime(10, 0));

// Makes every change of a station's status fail, as a full disk or a broken file would.
void failStationUpdates(TestDatabase& db)
{
    db.failUpdates(QStringLiteral("Computer"), QStringLiteral("ComRecSts"),
                   QStringLiteral("stations unavailable"));
}

// Lists the ids of stations whose status is '1' (the mark that occupy leaves), sorted by ComID so
// the lists compared below have a fixed order. It reads through the global connection that
// OpenRecordset uses.
QStringList occupiedStations()
{
    QStringList ids;
    QSqlQuery rows = OpenRecordset(QStringLiteral("Select ComID From Computer Where ComRecSts = '1' Order By ComID"));
    while (rows.next())
        ids << rows.value(0).toString();
    return ids;
}
} // namespace

class TestShopSettings : public QObject
{
    Q_OBJECT
private slots:
    void loadsTheStoredRow();
    void emptyTableGetsTheDefaultRow();
    void stationCountCheck_data();
    void stationCountCheck();
    void fieldTextsAreTrimmedAndReadAsNumbers_data();
    void fieldTextsAreTrimmedAndReadAsNumbers();
    void saveWritesEveryField();
    void unchangedCountLeavesTheStationsAlone();
    void loweredCountFreesTheStationsAboveIt();
    void failedFreeingKeepsTheOldSettings();
    void saveRestoresAMissingRow();
};

void TestShopSettings::loadsTheStoredRow()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 10);
    // The padding in the stored texts checks that loading trims them. 15.5 must come back as
    // 155000 units, so money keeps four decimal places.
    ExecuteSql(QStringLiteral("Update CafeSetup Set CafeName = '  Lucky Net ', CafeAddress = ' 12 Soi 4 ',"
                              " CafeRentRate = 15.5, CafeMinRentAmt = 10, CafeComNum = 18"));
    const std::optional<ShopSettings> settings = ShopSetup::LoadSettings(CounterConnection());
    QVERIFY(settings);
    QCOMPARE(settings->cafeName, QStringLiteral("Lucky Net"));
    QCOMPARE(settings->cafeAddress, QStringLiteral("12 Soi 4"));
    QCOMPARE(settings->rentRate, Money::fromUnits(155000));
    QCOMPARE(settings->minRentAmt, Money::fromBaht(10));
    QCOMPARE(settings->stationCount, 18);
    // Loading reads the row and adds none.
    QCOMPARE(db.count(QStringLiteral("CafeSetup")), 1);
}

void TestShopSettings::emptyTableGetsTheDefaultRow()
{
    TestDatabase db;
    ExecuteSql(QStringLiteral("Delete From CafeSetup"));
    // With no row, LoadSettings gives nothing but writes the default row: name and address
    // 'Internet Cafe', rate 20, minimum 0 and 10 stations. A caller must load again to see these
    // values.
    QVERIFY(!ShopSetup::LoadSettings(CounterConnection()));
    QCOMPARE(db.count(QStringLiteral("CafeSetup")), 1);
    QCOMPARE(db.count(QStringLiteral("CafeSetup"),
                      QStringLiteral("CafeName = 'Internet Cafe' And CafeAddress = 'Internet Cafe' And CafeRentRate = 20"
                                     " And CafeMinRentAmt = 0 And CafeComNum = 10")),
             1);
    // The second opening finds the row and shows it.
    const std::optional<ShopSettings> again = ShopSetup::LoadSettings(CounterConnection());
    QVERIFY(again);
    QCOMPARE(again->cafeName, QStringLiteral("Internet Cafe"));
    QCOMPARE(again->stationCount, 10);
    QCOMPARE(db.count(QStringLiteral("CafeSetup")), 1);
}

void TestShopSettings::stationCountCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("correction");
    // The correction column holds the enum values as ints, and the test casts the result to int to
    // compare.
    const int accepted = ShopSetup::StationCountCheck::Accepted;
    const int low = ShopSetup::StationCountCheck::BelowOne;
    const int high = ShopSetup::StationCountCheck::AboveMax;
    // Text that reads as less than one (0, empty, no leading digit, 0.5) falls back to a count of
    // 10 with BelowOne.
    QTest::newRow("0") << QStringLiteral("0") << 10 << low;
    QTest::newRow("empty") << QString() << 10 << low;
    QTest::newRow("no number") << QStringLiteral("(5") << 10 << low;
    QTest::newRow("below one") << QStringLiteral("0.5") << 10 << low;
    QTest::newRow("1") << QStringLiteral("1") << 1 << accepted;
    QTest::newRow("54") << QStringLiteral("54") << 54 << accepted;
    // Above 54 the count is clamped to 54 with AboveMax, so 55 gives 54.
    QTest::newRow("55") << QStringLiteral("55") << 54 << high;
    QTest::newRow("100") << QStringLiteral("100") << 54 << high;
    QTest::newRow("99999") << QStringLiteral("99999") << 54 << high;
    // Fractions are cut, not rounded: 12.7 gives 12. But 54.5 is judged before the cut, so it
    // counts as above 54 and is flagged, though it would cut to 54.
    QTest::newRow("fraction") << QStringLiteral("12.7") << 12 << accepted;
    QTest::newRow("fraction above the most") << QStringLiteral("54.5") << 54 << high;
    // Reading stops at the first character that cannot continue a number, so 1,000 reads as 1 and
    // is accepted.
    QTest::newRow("comma ends the number") << QStringLiteral("1,000") << 1 << accepted;
}

void TestShopSettings::stationCountCheck()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(int, correction);
    const ShopSetup::StationCountCheck check = ShopSetup::CheckStationCount(text);
    QCOMPARE(check.count, count);
    QCOMPARE(int(check.correction), correction);
}

void TestShopSettings::fieldTextsAreTrimmedAndReadAsNumbers_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<Money>("rateValue");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<Money>("minimumValue");
    // Money is kept in ten-thousandths of a baht: 12.75 gives 127500 units and .5 gives 5000.
    QTest::newRow("whole") << QStringLiteral("20") << Money::fromBaht(20) << QStringLiteral("5") << Money::fromBaht(5);
    QTest::newRow("decimals") << QStringLiteral("12.75") << Money::fromUnits(127500) << QStringLiteral(".5")
                              << Money::fromUnits(5000);
    // Empty text reads as zero, not as an error.
    QTest::newRow("empty is 0") << QString() << Money() << QStringLiteral("") << Money();
    // '(3' has no leading number and so reads as zero.
    QTest::newRow("comma ends the number") << QStringLiteral("1,000") << Money::fromBaht(1) << QStringLiteral("(3")
                                           << Money();
    // A second point ends the number, so 1.2.3 reads as 1.2, which is 12000 units. Symbols after a
    // number are dropped, so 7& is 7 baht.
    QTest::newRow("second point ends it") << QStringLiteral("1.2.3") << Money::fromUnits(12000) << QStringLiteral("7&")
                                          << Money::fromBaht(7);
}

void TestShopSettings::fieldTextsAreTrimmedAndReadAsNumbers()
{
    QFETCH(QString, rate);
    QFETCH(Money, rateValue);
    QFETCH(QString, minimum);
    QFETCH(Money, minimumValue);
    // The station count here is a plain 15, so only the rate and minimum texts vary between rows.
    const ShopSettings settings = ShopSettings::fromTexts(QStringLiteral("  Lucky Net  "), QStringLiteral(" Soi 4 "),
                                                          rate, minimum, QStringLiteral("15"));
    QCOMPARE(settings.cafeName, QStringLiteral("Lucky Net"));
    QCOMPARE(settings.cafeAddress, QStringLiteral("Soi 4"));
    QCOMPARE(settings.rentRate, rateValue);
    QCOMPARE(settings.minRentAmt, minimumValue);
    QCOMPARE(settings.stationCount, 15);
}

void TestShopSettings::saveWritesEveryField()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("old"), Money::fromBaht(20), Money(), 10);
    ShopSettings settings;
    // Thai letters and single quotes in the name check that the text is stored as given and not
    // broken by SQL quoting.
    settings.cafeName = QStringLiteral("ร้าน 'เน็ต' ดี");
    settings.cafeAddress = QStringLiteral("12 Soi 4");
    settings.rentRate = Money::fromUnits(125000);
    settings.minRentAmt = Money::fromBaht(8);
    settings.stationCount = 12;
    QVERIFY(ShopSetup::SaveSettings(CounterConnection(), settings));

    // Saving updates the one row and adds no second row.
    QCOMPARE(db.count(QStringLiteral("CafeSetup")), 1);
    const std::optional<ShopSettings> stored = ShopSetup::LoadSettings(CounterConnection());
    QVERIFY(stored);
    QCOMPARE(stored->cafeName, settings.cafeName);
    QCOMPARE(stored->cafeAddress, settings.cafeAddress);
    QCOMPARE(stored->rentRate, settings.rentRate);
    QCOMPARE(stored->minRentAmt, settings.minRentAmt);
    QCOMPARE(stored->stationCount, 12);
    // The flags of the row are left as they were.
    QCOMPARE(db.count(QStringLiteral("CafeSetup"), QStringLiteral("CafeIsUse = '0' And CafeRecSts = '1'")), 1);
}

void TestShopSettings::unchangedCountLeavesTheStationsAlone()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 15);
    // A station above the count still marked busy shows that Computer is not touched.
    db.occupy(QStringLiteral("03"), QString(), QStringLiteral("A"), CheckIn);
    db.occupy(QStringLiteral("20"), QString(), QStringLiteral("B"), CheckIn);
    ShopSettings settings = ShopSettings::fromTexts(QStringLiteral("new name"), QString(), QStringLiteral("25"),
                                                    QString(), QStringLiteral("15"));
    // The count stays 15 and SaveSettings answers false, yet the new name is still written, as the
    // last check shows. Station 20, above the count, stays busy, so no freeing ran.
    QVERIFY(!ShopSetup::SaveSettings(CounterConnection(), settings));
    QCOMPARE(occupiedStations(), (QStringList{QStringLiteral("03"), QStringLiteral("20")}));
    QCOMPARE(ShopSetup::LoadSettings(CounterConnection())->cafeName, QStringLiteral("new name"));
}

void TestShopSettings::loweredCountFreesTheStationsAboveIt()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 20);
    // Stations 09, 15, 16 and 20 are busy under a count of 20.
    for (const char* id : {"09", "15", "16", "20"})
        db.occupy(QLatin1String(id), QString(), QStringLiteral("guest"), CheckIn);
    QVERIFY(ShopSetup::SaveSettings(
        CounterConnection(), ShopSettings::fromTexts(QStringLiteral("shop"), QString(), QStringLiteral("20"),
                                                     QString(), QStringLiteral("15"))));
    // Lowering the count from 20 to 15 frees 16 and 20. Station 15 is within the count and stays
    // busy, so the bound is inclusive.
    QCOMPARE(occupiedStations(), (QStringList{QStringLiteral("09"), QStringLiteral("15")}));
    // Dropped rentals leave no statement behind.
    QCOMPARE(db.count(QStringLiteral("Statement")), 0);
    QCOMPARE(db.count(QStringLiteral("StatementDelete")), 0);
    QCOMPARE(ShopSetup::LoadSettings(CounterConnection())->stationCount, 15);
}

void TestShopSettings::failedFreeingKeepsTheOldSettings()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 20);
    db.occupy(QStringLiteral("18"), QString(), QStringLiteral("guest"), CheckIn);
    // Every status update now fails, so freeing station 18 throws DatabaseError. The checks below
    // expect the new name, rate and count to be left unwritten, so the save stands or falls as
    // one.
    failStationUpdates(db);
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError, ShopSetup::SaveSettings(CounterConnection(),
                                               ShopSettings::fromTexts(QStringLiteral("renamed"), QString(),
                                                                       QStringLiteral("30"), QString(),
                                                                       QStringLiteral("15"))));
    const std::optional<ShopSettings> stored = ShopSetup::LoadSettings(CounterConnection());
    QCOMPARE(stored->cafeName, QStringLiteral("shop"));
    QCOMPARE(stored->rentRate, Money::fromBaht(20));
    QCOMPARE(stored->stationCount, 20);
    QCOMPARE(occupiedStations(), QStringList{QStringLiteral("18")});
}

void TestShopSettings::saveRestoresAMissingRow()
{
    TestDatabase db;
    db.occupy(QStringLiteral("12"), QString(), QStringLiteral("guest"), CheckIn);
    // Station 12 is busy, and the settings row is gone before the save.
    ExecuteSql(QStringLiteral("Delete From CafeSetup"));
    // Saving with no row writes a fresh one and still frees station 12, which lies above the new
    // count of 11.
    QVERIFY(ShopSetup::SaveSettings(CounterConnection(),
                                    ShopSettings::fromTexts(QStringLiteral("shop"), QStringLiteral("addr"),
                                                            QStringLiteral("20"), QStringLiteral("0"),
                                                            QStringLiteral("11"))));
    QCOMPARE(db.count(QStringLiteral("CafeSetup"), QStringLiteral("CafeName = 'shop' And CafeComNum = 11")), 1);
    QCOMPARE(occupiedStations(), QStringList());
}

QTEST_GUILESS_MAIN(TestShopSettings)
#include "tst_shopsettings.moc"
