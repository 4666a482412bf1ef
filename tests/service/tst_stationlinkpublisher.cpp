/*
 * Checks the text format StationLinkPublisher gives to station link states. encode followed by
 * decode must give back the same list, and decode must refuse every payload that strays from the
 * layout, because any login to the database can send on the channel. Both are static calls, with
 * no service or database behind them.
 */
#include "service/stationlinkpublisher.h"

#include <QTest>

// What the station service beside a server publishes for the counters, and what a counter takes
// from the channel: anyone with a login to the database can send on it.
class TestStationLinkPublisher : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip();
    void refusedPayloads_data();
    void refusedPayloads();
};

void TestStationLinkPublisher::roundTrip()
{
    QList<StationLink> links;
    // Stations 1 to 54, with linked on even numbers and locked on multiples of 3, so every pair of
    // flags occurs.
    for (int station = 1; station <= 54; ++station) {
        StationLink link;
        link.station = station;
        link.linked = station % 2 == 0;
        link.locked = station % 3 == 0;
        if (station != 7)
            link.lastHeard = QDateTime(QDate(2026, 12, 13), QTime(23, 59, station));
        links << link;
    }
    const QString payload = StationLinkPublisher::encode(links);
    // Every station of the biggest shop fits in one notice.
    QVERIFY(payload.toUtf8().size() <= StationLinkPublisher::MaxPayloadBytes);
    QVERIFY(StationLinkPublisher::decode(payload) == links);
    // Station 7 sits at index 6, is odd, is not a multiple of 3 and has no lastHeard, so its entry
    // is version 1, the number padded to 07, flags 0 and 0, and a dash.
    QCOMPARE(StationLinkPublisher::encode({links.at(6)}), QStringLiteral("1;07,0,0,-"));
    QVERIFY(StationLinkPublisher::decode(QStringLiteral("1")) == QList<StationLink>());
}

void TestStationLinkPublisher::refusedPayloads_data()
{
    QTest::addColumn<QString>("payload");
    QString tooMany = QStringLiteral("1");
    // i % 54 + 1 runs from 01 to 54 and then gives 01 again: 55 entries, one of them repeated.
    for (int i = 0; i < 55; ++i)
        tooMany += QStringLiteral(";%1,1,1,-").arg(i % 54 + 1, 2, 10, QLatin1Char('0'));
    QTest::newRow("empty") << QString();
    QTest::newRow("another version") << QStringLiteral("2;07,1,1,-");
    QTest::newRow("station 00") << QStringLiteral("1;00,1,1,-");
    QTest::newRow("station 55") << QStringLiteral("1;55,1,1,-");
    QTest::newRow("a station twice") << QStringLiteral("1;07,1,1,-;07,0,0,-");
    QTest::newRow("more stations than a shop has") << tooMany;
    QTest::newRow("a flag not 0 or 1") << QStringLiteral("1;07,2,1,-");
    QTest::newRow("no such moment") << QStringLiteral("1;07,1,1,20261345250000");
    QTest::newRow("a short moment") << QStringLiteral("1;07,1,1,2026121314");
    QTest::newRow("Thai digits") << QStringLiteral("1;๐๗,1,1,-");
    QTest::newRow("a field more") << QStringLiteral("1;07,1,1,-,x");
    QTest::newRow("a separator at the end") << QStringLiteral("1;07,1,1,-;");
    QTest::newRow("blanks") << QStringLiteral("1; 07,1,1,-");
    QTest::newRow("a line break") << QStringLiteral("1;07,1,1,-\n");
    QTest::newRow("oversize") << QStringLiteral("1;07,1,1,-") + QString(4096, QLatin1Char(' '));
}

void TestStationLinkPublisher::refusedPayloads()
{
    QFETCH(QString, payload);
    // decode returns an optional. A bare version decodes to a valid empty list, so only a missing
    // value counts as a refusal.
    QVERIFY(!StationLinkPublisher::decode(payload));
}

QTEST_GUILESS_MAIN(TestStationLinkPublisher)
#include "tst_stationlinkpublisher.moc"
