#include "console/rentals.h"
#include "counter/stationcharges.h"
#include "data/database.h"
#include "support/testdatabase.h"

#include <QTest>

namespace {
const QDateTime Now(QDate(2005, 9, 21), QTime(15, 40, 10));
} // namespace

class TestCounter : public QObject
{
    Q_OBJECT
private slots:
    void chargesSoFar_data();
    void chargesSoFar();
    void chargesSoFarWriteNothingAndMatchThePayment();
};

void TestCounter::chargesSoFar_data()
{
    QTest::addColumn<QString>("custId");
    QTest::addColumn<QTime>("checkIn");
    QTest::addColumn<QString>("text");
    // Shop: 20 an hour, at least 10. Member type "05": 15 an hour, at least 20.
    QTest::newRow("walk-in, 95 minutes") << QString() << QTime(14, 5, 30) << QStringLiteral("01.35 ชม. · 32 บาท");
    QTest::newRow("same minute: the minimum") << QString() << QTime(15, 40, 0) << QStringLiteral("00.00 ชม. · 10 บาท");
    QTest::newRow("member type rates, below its minimum")
        << QStringLiteral("00007") << QTime(15, 30, 0) << QStringLiteral("00.10 ชม. · 20 บาท");
    QTest::newRow("member type rates, 3 hours") << QStringLiteral("00007") << QTime(12, 40, 0)
                                                << QStringLiteral("03.00 ชม. · 45 บาท");
    QTest::newRow("member of a missing type: shop rates")
        << QStringLiteral("00008") << QTime(14, 40, 0) << QStringLiteral("01.00 ชม. · 20 บาท");
    QTest::newRow("not a member: shop rates") << QStringLiteral("99999") << QTime(14, 39, 0)
                                              << QStringLiteral("01.01 ชม. · 21 บาท");
}

void TestCounter::chargesSoFar()
{
    QFETCH(QString, custId);
    QFETCH(QTime, checkIn);
    QFETCH(QString, text);
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money::fromBaht(10), 20);
    db.addMemberType(QStringLiteral("05"), QStringLiteral("student"), Money::fromBaht(15), Money::fromBaht(20));
    db.addMember(QStringLiteral("00007"), QStringLiteral("member"), QStringLiteral("05"));
    db.addMember(QStringLiteral("00008"), QStringLiteral("orphan"), QStringLiteral("77"));
    db.occupy(QStringLiteral("05"), custId, QStringLiteral(" customer "), QDateTime(Now.date(), checkIn));

    const QList<StationCharge> charges = ChargesSoFar(Now);
    QCOMPARE(charges.size(), 1);
    QCOMPARE(charges.first().comId, QStringLiteral("05"));
    QCOMPARE(charges.first().custName, QStringLiteral("customer"));
    QCOMPARE(ChargeText(charges.first()), text);
    QCOMPARE(ChargeStatusText(charges.first()), QStringLiteral("com-05 · ") + text);
}

void TestCounter::chargesSoFarWriteNothingAndMatchThePayment()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money::fromBaht(10), 20);
    db.addMemberType(QStringLiteral("05"), QStringLiteral("student"), Money::fromBaht(15), Money::fromBaht(20));
    db.addMember(QStringLiteral("00007"), QStringLiteral("member"), QStringLiteral("05"));
    db.occupy(QStringLiteral("03"), QStringLiteral("00007"), QStringLiteral("a"), Now.addSecs(-3 * 3600 - 7 * 60));
    db.occupy(QStringLiteral("11"), QString(), QStringLiteral("b"), Now.addSecs(-61 * 60));
    db.occupy(QStringLiteral("07"), QStringLiteral("00007"), QStringLiteral("c"), Now.addSecs(-25));

    const QList<StationCharge> charges = ChargesSoFar(Now);
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComChkOut Is Not Null Or ComPayAmt Is Not Null")), 0);
    QCOMPARE(db.count(QStringLiteral("Statement")), 0);

    QStringList stations;
    for (const StationCharge& charge : charges) {
        stations << charge.comId;
        const std::optional<RentalBill> bill = PrepareCheckOut(charge.comId, Now);
        QVERIFY(bill);
        QCOMPARE(charge.minutes, bill->minutes);
        QCOMPARE(charge.charge, bill->rent);
    }
    QCOMPARE(stations, (QStringList{QStringLiteral("03"), QStringLiteral("07"), QStringLiteral("11")}));
}

QTEST_GUILESS_MAIN(TestCounter)
#include "tst_counter.moc"
