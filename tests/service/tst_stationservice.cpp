/*
 * Runs a StationService on a test database and drives it with real TLS WebSocket stations. The
 * checks cover five things: commits at the counter reach the right station; peers without a valid
 * enrolled certificate, or that speak badly, are dropped; floods and stalled handshakes don't lock
 * a good station out; the saved address decides where the service listens; and an enrolment made
 * by another process takes effect while it runs. init enrols stations 1 and 2 into a temporary
 * authority folder, and startService loads the service identity from that folder.
 * goodStationIsServed ends several tests by checking that station 1 is still served.
 */
#include "service/enrolment.h"
#include "service/stationauthority.h"
#include "service/stationservice.h"

#include "domain/fullreset.h"
#include "domain/rentals.h"
#include "domain/shopsettings.h"
#include "domain/stationenrolments.h"
#include "domain/stationlinksettings.h"
#include "link/stationbundle.h"
#include "link/stationmessages.h"
#include "store/connection.h"
#include "store/database.h"
#include "support/fakeclock.h"
#include "support/testdatabase.h"
#include "teststation.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int Patience = 15000; // ms: a slow machine, never a measure

// The bundle's client configuration carries the station's certificate and key. Tests that need a
// different peer take it from here and then overwrite those parts.
QSslConfiguration tlsOf(const StationBundle& bundle)
{
    return bundle.clientConfiguration();
}

} // namespace

class TestStationService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rentalCommandsReachTheStations();
    void badPeersAreRefused_data();
    void badPeersAreRefused();
    void randomFrames();
    void listensWhereTheSettingsSay_data();
    void listensWhereTheSettingsSay();
    void jamAttempts_data();
    void jamAttempts();
    void enrolledWhileServing_data();
    void enrolledWhileServing();

private:
    StationBundle bundle(int station) const;
    StationBundle enrolled(int station);
    // A long heartbeat leaves the commits alone to carry the changes.
    void startService(std::chrono::milliseconds heartbeat = 500ms, std::chrono::milliseconds hello = 1500ms);
    // Station 1 with its own bundle linked and told it is in use.
    void goodStationIsServed();

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<StationService> m_service;
    // The fake clock starts here, so a check-in made before any advance records exactly this
    // moment as its checkIn.
    QDateTime m_start = QDateTime(QDate(2026, 12, 13), QTime(14, 0));
};

void TestStationService::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_clock = std::make_unique<FakeClock>(m_start);
    m_folder = std::make_unique<QTemporaryDir>();
    // Rate 20 baht and 10 stations. Lowering the last figure to 1 is what
    // rentalCommandsReachTheStations uses to put station 2 out of the shop.
    m_db->setSettings(u"ร้านทดสอบ"_s, Money::fromBaht(20), Money(), 10);
    StationLinkSettings settings;
    settings.address = u"127.0.0.1"_s;
    SaveStationLinkSettings(CounterConnection(), settings);
    for (int station : {1, 2})
        enrolled(station);
}

void TestStationService::cleanup()
{
    // The commit hook captures this and calls m_service, so it must be cleared before the service
    // is reset on the next line. Otherwise a later commit would reach a destroyed service.
    CounterConnection().setOnChangeCommitted({});
    m_service.reset();
    m_clock.reset();
    m_db.reset();
    m_folder.reset();
}

// Reads back the bundle that enrolment wrote to com-N. A missing or unreadable bundle ends the
// whole run with qFatal, since no test can go on without it.
StationBundle TestStationService::bundle(int station) const
{
    QString fault;
    const auto loaded = StationBundle::load(m_folder->filePath(u"com-%1"_s.arg(station)), &fault);
    if (!loaded)
        qFatal("bundle: %s", qPrintable(fault));
    return *loaded;
}

// Enrols through the same authority folder that startService loads the service identity from, so
// the service accepts the station's certificate. Station 3 is enrolled this way only by the tests
// that need it.
StationBundle TestStationService::enrolled(int station)
{
    const auto outcome = Enrolment::enrol(CounterConnection(), m_folder->filePath(u"authority"_s), station,
                                          m_folder->filePath(u"com-%1"_s.arg(station)), m_clock->now());
    if (!outcome.done)
        qFatal("enrol: %s", qPrintable(outcome.message));
    return bundle(station);
}

void TestStationService::startService(std::chrono::milliseconds heartbeat, std::chrono::milliseconds hello)
{
    const auto identity = Enrolment::loadServiceIdentity(m_folder->filePath(u"authority"_s));
    QVERIFY(identity);
    m_service = std::make_unique<StationService>(m_db->path(), *identity);
    // The hello value is the deadline a new peer has to finish TLS, the upgrade and its hello. The
    // heartbeat sets how often the service resends state on its own.
    m_service->setTiming({hello, heartbeat, 120s});
    // Port 0 lets the system pick a free port, and the tests read it back with port().
    QVERIFY(m_service->start(QHostAddress::LocalHost, 0));
    // On a file the counter tells the service of its commits; on a server the service hears
    // them from the server, as from another counter.
    if (!TestDatabase::onServer())
        CounterConnection().setOnChangeCommitted([this] { m_service->changesCommitted(); });
}

void TestStationService::rentalCommandsReachTheStations()
{
    // A 100 s heartbeat keeps periodic resends out of the way, so each change below reaches the
    // stations only through a commit or an explicit changesCommitted call.
    startService(100s);
    QSignalSpy links(m_service.get(), &StationService::linkChanged);
    TestStation one(tlsOf(bundle(1)));
    TestStation two(tlsOf(bundle(2)));
    one.open(m_service->port());
    two.open(m_service->port());
    QTRY_VERIFY_WITH_TIMEOUT(one.last() && two.last(), Patience);
    QCOMPARE(one.last()->use, StationState::Use::Free);
    QCOMPARE(one.last()->shop, u"ร้านทดสอบ"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m_service->link(1).linked && m_service->link(2).linked, Patience);
    QVERIFY(!links.isEmpty());

    // Check-in: the station unlocks with the booked time and the charge so far.
    QCOMPARE(WriteCheckIn(CounterConnection(), u"01"_s, QString(), u"ลูกค้า"_s, 60, m_clock->now()),
             RentalResult::Done);
    QTRY_VERIFY_WITH_TIMEOUT(one.last()->use == StationState::Use::InUse, Patience);
    QCOMPARE(one.last()->bookedMinutes, 60);
    QCOMPARE(one.last()->checkIn, m_start);
    QCOMPARE(two.last()->use, StationState::Use::Free);

    // Minutes pass: the charge is the domain's charge so far, and time is up at the booked end.
    m_clock->advanceMinutes(61);
    // Advancing the fake clock commits nothing, so changesCommitted is called by hand to make the
    // service reread and resend. With 61 minutes used against 60 booked, the station is TimeUp.
    m_service->changesCommitted();
    QTRY_VERIFY_WITH_TIMEOUT(one.last()->minutesUsed == 61, Patience);
    QCOMPARE(one.last()->use, StationState::Use::TimeUp);
    // The expected charge comes from the same domain function, over check-in to now at the shop's
    // rates, so the check doesn't repeat the rate arithmetic.
    QCOMPARE(one.last()->charge, ValueRental(m_start, m_clock->now(), ShopRates(CounterConnection())).rent);
    QCOMPARE(one.last()->now, m_clock->now());

    // Extra time moves the booked end: in use again.
    QCOMPARE(AddExtraTime(CounterConnection(), u"01"_s, m_start, 30), std::optional<int>(90));
    QTRY_VERIFY_WITH_TIMEOUT(one.last()->bookedMinutes == 90, Patience);
    QCOMPARE(one.last()->use, StationState::Use::InUse);

    // A move locks the source and unlocks the target.
    QCOMPARE(MoveRentalRows(CounterConnection(), u"01"_s, u"02"_s), RentalResult::Done);
    QTRY_VERIFY_WITH_TIMEOUT(
        one.last()->use == StationState::Use::Free && two.last()->use == StationState::Use::InUse, Patience);
    QVERIFY(!one.last()->unsettled); // its customer plays on at the other station
    QCOMPARE(two.last()->checkIn, m_start);
    QCOMPARE(two.last()->bookedMinutes, 90);

    // Payment locks it.
    const auto bill = PrepareCheckOut(CounterConnection(), u"02"_s, m_clock->now());
    QVERIFY(bill);
    QVERIFY(RecordPayment(CounterConnection(), *bill, Money()));
    QTRY_VERIFY_WITH_TIMEOUT(two.last()->use == StationState::Use::Free, Patience);
    QVERIFY(!two.last()->unsettled);

    // The station count lowered below a station in use locks it.
    m_clock->advanceMinutes(1);
    // Checked in with 0 booked minutes, one minute after the payment. The clock is not moved again
    // before the count is lowered, so minutesUsed stays 0.
    QCOMPARE(WriteCheckIn(CounterConnection(), u"02"_s, QString(), u"ลูกค้า"_s, 0, m_clock->now()),
             RentalResult::Done);
    QTRY_VERIFY_WITH_TIMEOUT(two.last()->use == StationState::Use::InUse, Patience);
    // Same name and rate, but a station count of 1, which leaves station 2 outside the shop while
    // its rental is open.
    ShopSettings lowered{u"ร้านทดสอบ"_s, QString(), Money::fromBaht(20), Money(), 1};
    QVERIFY(ShopSetup::SaveSettings(CounterConnection(), lowered));
    QTRY_VERIFY_WITH_TIMEOUT(two.last()->use == StationState::Use::Free, Patience);
    // Freed without a payment: its customer is told to pay what the rental came to.
    QVERIFY(two.last()->unsettled);
    QCOMPARE(two.last()->minutesUsed, 0);

    // A reset while station 1 is in use: the rental is gone unpaid, and its station says so with
    // its last figures until it is rented again.
    QCOMPARE(WriteCheckIn(CounterConnection(), u"01"_s, QString(), u"ลูกค้า"_s, 0, m_clock->now()),
             RentalResult::Done);
    QTRY_VERIFY_WITH_TIMEOUT(one.last()->use == StationState::Use::InUse, Patience);
    QVERIFY(!one.last()->unsettled);
    // Taken before the 7-minute advance, so the charge after the reset can be checked over exactly
    // check-in to now.
    const QDateTime checkIn = m_clock->now();
    m_clock->advanceMinutes(7);
    m_service->changesCommitted();
    QTRY_VERIFY_WITH_TIMEOUT(one.last()->minutesUsed == 7, Patience);
    // The reset deletes the rental without a payment. Station 1 must fall to Free but still show
    // its 7 minutes and their charge, with unsettled set.
    FullReset::DeleteAllData(CounterConnection());
    QTRY_VERIFY_WITH_TIMEOUT(one.last()->use == StationState::Use::Free, Patience);
    QVERIFY(one.last()->unsettled);
    QCOMPARE(one.last()->minutesUsed, 7);
    QCOMPARE(one.last()->charge, ValueRental(checkIn, m_clock->now(), ShopRates(CounterConnection())).rent);
    QCOMPARE(WriteCheckIn(CounterConnection(), u"01"_s, QString(), u"ลูกค้า"_s, 0, m_clock->now()),
             RentalResult::Done);
    QTRY_VERIFY_WITH_TIMEOUT(one.last()->use == StationState::Use::InUse, Patience);
    QVERIFY(!one.last()->unsettled);

    // A heartbeat is heard: the counter sees the station's lock.
    one.socket().sendTextMessage(QString::fromUtf8(StationMessages::heartbeat(true)));
    QTRY_VERIFY_WITH_TIMEOUT(m_service->link(1).locked && m_service->link(1).lastHeard == m_clock->now(),
                             Patience);
    // Closing the socket from the station's side must clear the service's link for station 2.
    two.socket().close();
    QTRY_VERIFY_WITH_TIMEOUT(!m_service->link(2).linked, Patience);
}

// The kinds of peer that badPeersAreRefused tries. All of them except OtherStationsName must end
// up disconnected; that one must only ever hear station 2's own state.
enum class BadPeer {
    NoCertificate,
    OtherAuthority,
    Expired,
    Revoked,
    OtherStationsName,
    PlainTcp,
    OversizedFrame,
    RandomBytes,
    HalfOpen,
    SilentAfterTls,
    BinaryFrame,
    MalformedFrame,
};

void TestStationService::badPeersAreRefused_data()
{
    QTest::addColumn<BadPeer>("peer");
    QTest::newRow("no certificate") << BadPeer::NoCertificate;
    QTest::newRow("another authority") << BadPeer::OtherAuthority;
    QTest::newRow("expired") << BadPeer::Expired;
    QTest::newRow("revoked") << BadPeer::Revoked;
    QTest::newRow("another station's certificate gets only its own state") << BadPeer::OtherStationsName;
    QTest::newRow("plain TCP") << BadPeer::PlainTcp;
    QTest::newRow("1 MB frame") << BadPeer::OversizedFrame;
    QTest::newRow("random bytes") << BadPeer::RandomBytes;
    QTest::newRow("half-open, never speaks") << BadPeer::HalfOpen;
    QTest::newRow("TLS but no hello") << BadPeer::SilentAfterTls;
    QTest::newRow("binary frame") << BadPeer::BinaryFrame;
    QTest::newRow("malformed frame") << BadPeer::MalformedFrame;
}

void TestStationService::badPeersAreRefused()
{
    QFETCH(BadPeer, peer);
    // Station 1 is put in use first, so the closing goodStationIsServed can tell a real, served
    // state (InUse) from a default one.
    QCOMPARE(WriteCheckIn(CounterConnection(), u"01"_s, QString(), u"ลูกค้า"_s, 60, m_clock->now()),
             RentalResult::Done);
    const StationBundle own = bundle(1);
    QSslConfiguration tls = tlsOf(own);
    // tcp picks a raw QTcpSocket instead of a TestStation, with tcpBytes as what it writes, if
    // anything. greet false leaves out the hello.
    bool tcp = false;
    bool greet = true;
    QByteArray tcpBytes;
    // The peer shows a certificate for station 3 that `authority` issued, enrolled at the counter.
    const auto presentEnrolled = [&](const StationAuthority& authority, const QDateTime& from,
                                     const QDateTime& until) {
        // A failed issue makes the lambda return false, so the caller's QVERIFY fails. The
        // fingerprint is enrolled as station 03, so enrolment alone cannot be why the peer is
        // refused.
        const auto issued = authority.issueStation(3, from, until);
        if (!issued)
            return false;
        tls.setLocalCertificate(issued->certificate);
        tls.setPrivateKey(issued->key);
        StationEnrolments::enrol(CounterConnection(), u"03"_s,
                                 StationAuthority::fingerprint(issued->certificate), m_clock->now());
        return true;
    };
    switch (peer) {
    case BadPeer::NoCertificate:
        tls.setLocalCertificate(QSslCertificate());
        tls.setPrivateKey(QSslKey());
        break;
    case BadPeer::OtherAuthority: {
        QTemporaryDir other;
        const auto foreign = StationAuthority::openOrCreate(other.path());
        QVERIFY(foreign);
        const QDateTime utc = QDateTime::currentDateTimeUtc();
        // Its fingerprint enrolled too: the authority alone must refuse it.
        QVERIFY(presentEnrolled(*foreign, utc.addDays(-1), utc.addYears(1)));
        break;
    }
    case BadPeer::Expired: {
        const auto authority = StationAuthority::openOrCreate(m_folder->filePath(u"authority"_s));
        QVERIFY(authority);
        const QDateTime utc = QDateTime::currentDateTimeUtc();
        // Valid from three years ago until yesterday, so the certificate has expired, although the
        // shop's own authority issued it and it is enrolled.
        QVERIFY(presentEnrolled(*authority, utc.addYears(-3), utc.addDays(-1)));
        break;
    }
    case BadPeer::Revoked: {
        // A genuine bundle from the right authority that is then forgotten, so only the revocation
        // can be why it is refused.
        const StationBundle third = enrolled(3);
        QVERIFY(Enrolment::forget(CounterConnection(), 3, m_clock->now()).done);
        tls = tlsOf(third);
        break;
    }
    case BadPeer::OtherStationsName:
        // Station 2's genuine bundle is accepted. The check below is that it hears only station
        // 2's state and never station 1's InUse.
        tls = tlsOf(bundle(2));
        break;
    case BadPeer::PlainTcp:
        tcp = true;
        // A well-formed WebSocket upgrade request sent over plain TCP, without TLS, on a port that
        // expects TLS.
        tcpBytes = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        break;
    case BadPeer::RandomBytes: {
        tcp = true;
        // The fixed seed gives the same 4096 bytes on every run.
        QRandomGenerator random(21);
        for (int i = 0; i < 4096; ++i)
            tcpBytes.append(char(random.bounded(256)));
        break;
    }
    // Connects and sends nothing, so the service has to close the connection by itself, through
    // its handshake deadline.
    case BadPeer::HalfOpen:
        tcp = true;
        break;
    case BadPeer::SilentAfterTls:
        greet = false;
        break;
    case BadPeer::OversizedFrame:
    case BadPeer::BinaryFrame:
    case BadPeer::MalformedFrame:
        break;
    }
    // Started only after the switch has enrolled or forgotten what the case needs, so the service
    // starts with the database already in that state.
    startService();

    if (tcp) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_service->port());
        QVERIFY(socket.waitForConnected(Patience));
        if (!tcpBytes.isEmpty())
            socket.write(tcpBytes);
        // The test passes once the service has closed the raw connection within Patience.
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState, Patience);
    } else {
        TestStation bad(tls);
        bad.open(m_service->port(), greet);
        if (peer == BadPeer::OtherStationsName) {
            QTRY_VERIFY_WITH_TIMEOUT(bad.last(), Patience);
            QCOMPARE(bad.last()->station, 2);
            QCOMPARE(bad.last()->use, StationState::Use::Free);
            QVERIFY(std::all_of(bad.states.cbegin(), bad.states.cend(),
                                [](const StationState& s) { return s.station == 2; }));
        } else {
            if (peer == BadPeer::OversizedFrame || peer == BadPeer::BinaryFrame ||
                peer == BadPeer::MalformedFrame) {
                // These three peers are linked and served first, so the bad frame that follows is
                // the only reason for the drop.
                QTRY_VERIFY_WITH_TIMEOUT(bad.last(), Patience);
                if (peer == BadPeer::OversizedFrame)
                    bad.socket().sendTextMessage(QString(1024 * 1024, u'x'));
                else if (peer == BadPeer::BinaryFrame)
                    bad.socket().sendBinaryMessage(StationMessages::heartbeat(true));
                else
                    bad.socket().sendTextMessage(u"{\"v\":1,\"type\":\"heartbeat\",\"locked\":\"yes\"}"_s);
            }
            QTRY_VERIFY_WITH_TIMEOUT(bad.closed, Patience);
            // A peer dropped for a bad frame was served before it, so it may hold states. The
            // emptiness check applies only to peers refused before linking.
            if (peer != BadPeer::OversizedFrame && peer != BadPeer::BinaryFrame &&
                peer != BadPeer::MalformedFrame)
                QVERIFY(bad.states.isEmpty());
        }
    }
    // Whatever the peer did, the service must still serve station 1 afterwards.
    goodStationIsServed();
}

void TestStationService::goodStationIsServed()
{
    // Expects InUse, so every caller must have checked in station 01 beforehand.
    TestStation good(tlsOf(bundle(1)));
    good.open(m_service->port());
    QTRY_VERIFY_WITH_TIMEOUT(good.last(), Patience);
    QCOMPARE(good.last()->station, 1);
    QCOMPARE(good.last()->use, StationState::Use::InUse);
}

void TestStationService::randomFrames()
{
    // Frames near the layout (valid ones with bytes changed, cut or doubled) and plain noise: the
    // decoder takes none it can't give back exactly, and the service still serves after them.
    QRandomGenerator random(2026);
    const QList<QByteArray> seeds = {StationMessages::hello(u"brimvale-station 1.0.0"_s),
                                     StationMessages::heartbeat(true), StationMessages::heartbeat(false)};
    // i % 4 picks the damage: 1 to 3 random bytes replaced; truncation to a shorter length,
    // possibly empty; a random prefix inserted at a random position; or 1 to 63 random bytes
    // replacing the frame.
    auto frameAt = [&](int i) {
        QByteArray frame = seeds.at(random.bounded(int(seeds.size())));
        switch (i % 4) {
        case 0:
            for (int n = random.bounded(1, 4); n > 0; --n)
                frame[random.bounded(int(frame.size()))] = char(random.bounded(256));
            break;
        case 1:
            frame.truncate(random.bounded(int(frame.size())));
            break;
        case 2:
            frame.insert(random.bounded(int(frame.size())), frame.left(random.bounded(int(frame.size()))));
            break;
        default:
            frame.clear();
            for (int n = random.bounded(1, 64); n > 0; --n)
                frame.append(char(random.bounded(256)));
        }
        return frame;
    };
    for (int i = 0; i < 400; ++i) {
        const QByteArray frame = frameAt(i);
        // Any frame readReport accepts must survive re-encoding. Building the same kind from the
        // decoded fields and reading it again must give identical fields.
        const auto report = StationMessages::readReport(frame);
        if (!report)
            continue;
        const QByteArray again = report->kind == StationMessages::StationReport::Kind::Hello
                                     ? StationMessages::hello(report->program)
                                     : StationMessages::heartbeat(report->locked);
        const auto reread = StationMessages::readReport(again);
        QVERIFY(reread);
        QCOMPARE(reread->kind, report->kind);
        QCOMPARE(reread->program, report->program);
        QCOMPARE(reread->locked, report->locked);
    }

    QCOMPARE(WriteCheckIn(CounterConnection(), u"01"_s, QString(), u"ลูกค้า"_s, 60, m_clock->now()),
             RentalResult::Done);
    startService();
    TestStation station(tlsOf(bundle(2)));
    int dropped = 0;
    for (int i = 0; i < 40; ++i) {
        // A fresh connection for each frame, because a refused frame ends the link.
        TestStation noisy(tlsOf(bundle(2)));
        noisy.open(m_service->port());
        QTRY_VERIFY_WITH_TIMEOUT(noisy.last(), Patience);
        const QByteArray frame = frameAt(i);
        // Sent as text after a UTF-8 conversion, which can change invalid bytes. That is why the
        // check below decodes the converted bytes rather than frame itself.
        noisy.socket().sendTextMessage(QString::fromUtf8(frame));
        // The heartbeat that follows reports locked, which gives an accepted first frame something
        // the service shows on link 2.
        noisy.socket().sendTextMessage(QString::fromUtf8(StationMessages::heartbeat(true)));
        // A frame the decoder refuses ends the link; one it takes keeps it.
        if (!StationMessages::readReport(QString::fromUtf8(frame).toUtf8())) {
            QTRY_VERIFY_WITH_TIMEOUT(noisy.closed, Patience);
            ++dropped;
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_service->link(2).locked, Patience);
        }
    }
    // At least one of the 40 frames must have been refused, so the path where a link is dropped
    // was taken.
    QVERIFY(dropped > 0);
    goodStationIsServed();
}

void TestStationService::listensWhereTheSettingsSay_data()
{
    QTest::addColumn<bool>("everyNetwork");
    QTest::newRow("the bundles' address only") << false;
    QTest::newRow("every network, as the owner chose") << true;
}

void TestStationService::listensWhereTheSettingsSay()
{
    QFETCH(bool, everyNetwork);
    StationLinkSettings settings = LoadStationLinkSettings(CounterConnection());
    QCOMPARE(settings.address, u"127.0.0.1"_s);
    QVERIFY(!settings.everyNetwork);
    // Saved before the service is made, so its start finds the choice.
    settings.everyNetwork = everyNetwork;
    SaveStationLinkSettings(CounterConnection(), settings);
    QCOMPARE(LoadStationLinkSettings(CounterConnection()).everyNetwork, everyNetwork);
    QCOMPARE(WriteCheckIn(CounterConnection(), u"01"_s, QString(), u"ลูกค้า"_s, 60, m_clock->now()),
             RentalResult::Done);
    const auto identity = Enrolment::loadServiceIdentity(m_folder->filePath(u"authority"_s));
    QVERIFY(identity);
    m_service = std::make_unique<StationService>(m_db->path(), *identity);
    // No address is passed, so where the service listens follows the saved settings.
    QVERIFY(m_service->start(std::nullopt, 0));

    // 127.0.0.2 is this machine too, but not the address the bundles name.
    const auto reaches = [this](const QHostAddress& address) {
        QTcpSocket socket;
        socket.connectToHost(address, m_service->port());
        return socket.waitForConnected(Patience);
    };
    QVERIFY(reaches(QHostAddress(u"127.0.0.1"_s)));
    QCOMPARE(reaches(QHostAddress(u"127.0.0.2"_s)), everyNetwork);
    goodStationIsServed();
}

// The ways jamAttempts tries to use up the service's connection slots or keep it busy while a good
// station tries to link.
enum class Jam {
    Burst,          // connect and close at once
    IdlePlainTcp,   // connect and send nothing
    PartialHello,   // the first bytes of a TLS ClientHello, then nothing
    TlsNoUpgrade,   // TLS with a station's certificate, then nothing
    UpgradeNoHello, // TLS and the WebSocket upgrade, then nothing
    FrameFlood,     // an enrolled, greeted station sending heartbeats as fast as it can
};

void TestStationService::jamAttempts_data()
{
    QTest::addColumn<Jam>("jam");
    // How many connections of that kind are opened; FrameFlood uses one.
    QTest::addColumn<int>("peers");
    // The attackers' own loopback addresses: 0 means 127.0.0.1, the good station's own; n > 0
    // spreads them over 127.0.0.2 … 127.0.0.(n+1).
    QTest::addColumn<int>("addresses");
    // The deadline for TLS, upgrade and hello together; a long one leaves the caps alone to keep
    // the way open.
    QTest::addColumn<int>("deadlineMs");

    QTest::newRow("70 connect-and-close") << Jam::Burst << 70 << 0 << 1500;
    QTest::newRow("400 connect-and-close from 20 addresses") << Jam::Burst << 400 << 20 << 1500;
    // A 60 s deadline is far beyond Patience, so no idle connection times out within the check and
    // only the per-address cap can close the surplus.
    QTest::newRow("idle TCP beyond the per-address cap, long deadline")
        << Jam::IdlePlainTcp << 60 << 3 << 60000;
    // 25 addresses times 8 gives 200, so a per-address allowance alone would admit them all; the
    // total cap is what must close some.
    QTest::newRow("idle TCP beyond the total cap") << Jam::IdlePlainTcp << 200 << 25 << 1500;
    QTest::newRow("idle TCP from the good station's address") << Jam::IdlePlainTcp << 30 << 0 << 1500;
    QTest::newRow("partial ClientHello") << Jam::PartialHello << 30 << 0 << 1500;
    QTest::newRow("TLS done, no upgrade") << Jam::TlsNoUpgrade << 20 << 0 << 1500;
    QTest::newRow("upgrade done, no hello") << Jam::UpgradeNoHello << 20 << 0 << 1500;
    QTest::newRow("frame flood from an enrolled station") << Jam::FrameFlood << 1 << 0 << 1500;
}

void TestStationService::jamAttempts()
{
    QFETCH(Jam, jam);
    QFETCH(int, peers);
    QFETCH(int, addresses);
    QFETCH(int, deadlineMs);
    QCOMPARE(WriteCheckIn(CounterConnection(), u"01"_s, QString(), u"ลูกค้า"_s, 60, m_clock->now()),
             RentalResult::Done);
    const StationBundle third = enrolled(3);
    // deadlineMs is passed as the hello timing, which is the deadline for TLS, upgrade and hello
    // together.
    startService(500ms, std::chrono::milliseconds(deadlineMs));
    const quint16 port = m_service->port();

    // Station 2 is linked before the jam and must keep its link and hear its state throughout.
    TestStation keeper(tlsOf(bundle(2)));
    keeper.open(port);
    QTRY_VERIFY_WITH_TIMEOUT(keeper.last() && m_service->link(2).linked, Patience);

    std::vector<std::unique_ptr<QTcpSocket>> plain;
    std::vector<std::unique_ptr<QSslSocket>> tls;
    std::vector<std::unique_ptr<TestStation>> upgraded;
    const auto sourceOf = [addresses](int i) {
        return addresses == 0 ? QHostAddress(QHostAddress::LocalHost)
                              : QHostAddress(0x7f000002u + quint32(i % addresses));
    };
    const auto connectPlain = [&](int i) {
        auto socket = std::make_unique<QTcpSocket>();
        // Binding before the connect fixes the source address that the service sees for this peer.
        socket->bind(sourceOf(i));
        socket->connectToHost(QHostAddress::LocalHost, port);
        plain.push_back(std::move(socket));
    };

    switch (jam) {
    case Jam::Burst:
        for (int i = 0; i < peers; ++i)
            connectPlain(i);
        // Waits until every connect has settled one way or the other, then aborts them all, so
        // each connection did reach the service before it was torn down.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(plain.cbegin(), plain.cend(),
                                             [](const auto& s) {
                                                 return s->state() != QAbstractSocket::ConnectingState &&
                                                        s->state() != QAbstractSocket::HostLookupState;
                                             }),
                                 Patience);
        for (auto& socket : plain)
            socket->abort();
        plain.clear();
        break;
    case Jam::IdlePlainTcp:
    case Jam::PartialHello:
        for (int i = 0; i < peers; ++i) {
            connectPlain(i);
            if (jam == Jam::PartialHello) {
                // A TLS 1.2 record header and the start of a ClientHello that promises more.
                plain.back()->write(QByteArray::fromHex("160301020001000200fc0303") + QByteArray(20, 'r'));
            }
        }
        // Only waits for the connects to settle. Whether the service closes them is checked
        // further down.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::none_of(plain.cbegin(), plain.cend(),
                         [](const auto& s) { return s->state() == QAbstractSocket::ConnectingState; }),
            Patience);
        break;
    case Jam::TlsNoUpgrade:
        for (int i = 0; i < peers; ++i) {
            auto socket = std::make_unique<QSslSocket>();
            socket->setSslConfiguration(tlsOf(bundle(1)));
            // Errors in verifying the service's certificate are ignored, so the handshake
            // completes and the socket then sits idle without an upgrade.
            QObject::connect(socket.get(), &QSslSocket::sslErrors, socket.get(),
                             [s = socket.get()] { s->ignoreSslErrors(); });
            socket->connectToHostEncrypted(u"127.0.0.1"_s, port);
            tls.push_back(std::move(socket));
        }
        break;
    case Jam::UpgradeNoHello:
        for (int i = 0; i < peers; ++i) {
            upgraded.push_back(std::make_unique<TestStation>(tlsOf(bundle(1))));
            upgraded.back()->open(port, false);
        }
        break;
    case Jam::FrameFlood: {
        // Station 3 is enrolled just for this case, so the flood's drop can be told apart from
        // keeper's station 2 and from the later good station 1.
        upgraded.push_back(std::make_unique<TestStation>(tlsOf(third)));
        TestStation& flood = *upgraded.back();
        flood.open(port);
        QTRY_VERIFY_WITH_TIMEOUT(flood.last() && m_service->link(3).linked, Patience);
        const QString beat = QString::fromUtf8(StationMessages::heartbeat(true));
        // The loop stops early once the link closes. processEvents every 100 frames lets the
        // queued frames be written out instead of piling up unsent.
        for (int i = 0; i < 2000 && !flood.closed; ++i) {
            flood.socket().sendTextMessage(beat);
            if (i % 100 == 0)
                QCoreApplication::processEvents();
        }
        // The service itself must end the flooding link, and then clear link 3.
        QTRY_VERIFY_WITH_TIMEOUT(flood.closed, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(!m_service->link(3).linked, Patience);
        break;
    }
    }

    // Patience is 15000 ms, so only the 60000 ms row takes this branch.
    if (jam == Jam::IdlePlainTcp && deadlineMs > Patience) {
        // The deadline is far off: those over the per-address cap are closed at once, not queued,
        // and the rest hold their slots while a good station links.
        QTRY_VERIFY_WITH_TIMEOUT(std::count_if(plain.cbegin(), plain.cend(),
                                               [](const auto& s) {
                                                   // peers − addresses·8 closed: with 60 peers from 3
                                                   // addresses, at least 36 must be closed while the
                                                   // deadline is still far off.
                                                   return s->state() == QAbstractSocket::UnconnectedState;
                                               }) >= peers - addresses * 8,
                                 Patience);
    } else if (jam != Jam::Burst && jam != Jam::FrameFlood) {
        // Each is closed by its deadline whatever it sent.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(plain.cbegin(), plain.cend(),
                        [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; }),
            Patience);
        // TLS sockets that finished the handshake but never upgraded must also be closed by the
        // deadline.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(tls.cbegin(), tls.cend(),
                        [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; }),
            Patience);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(upgraded.cbegin(), upgraded.cend(), [](const auto& s) { return s->closed; }),
            Patience);
    }

    // A good station links within a few seconds, trying again as a station does when refused.
    std::unique_ptr<TestStation> good;
    QElapsedTimer waited;
    waited.start();
    // Ends as soon as a station has heard its state. A station that is still connecting is left
    // alone, and only a closed one is replaced.
    while (!(good && good->last()) && waited.elapsed() < Patience) {
        if (!good || good->closed) {
            good = std::make_unique<TestStation>(tlsOf(bundle(1)));
            good->open(port);
        }
        QTest::qWait(50);
    }
    QVERIFY2(good && good->last(), "a good station could not link");
    QCOMPARE(good->last()->station, 1);
    QCOMPARE(good->last()->use, StationState::Use::InUse);
    QVERIFY(m_service->link(1).linked);

    // keeper must have come through the jam linked, and must still get new state pushed by a
    // commit.
    QVERIFY(!keeper.closed);
    QVERIFY(m_service->link(2).linked);
    // Counts the states heard so far, so the wait below needs a new state caused by this check-in
    // rather than an earlier one.
    const qsizetype heard = keeper.states.size();
    QCOMPARE(WriteCheckIn(CounterConnection(), u"02"_s, QString(), u"ลูกค้า"_s, 30, m_clock->now()),
             RentalResult::Done);
    QTRY_VERIFY_WITH_TIMEOUT(keeper.states.size() > heard && keeper.last()->use == StationState::Use::InUse,
                             Patience);
}

void TestStationService::enrolledWhileServing_data()
{
    QTest::addColumn<bool>("identityBefore"); // false: the shop's first enrolment makes it
    QTest::newRow("the shop's first station") << false;
    // The settings' address changed since the service started: the enrolment issues the service a
    // new certificate, which the new station's bundle pins.
    QTest::newRow("a new address for the service") << true;
}

// The owner enrols a station on the command line while the service runs, as the counter runs it:
// the station links without the service being started again.
void TestStationService::enrolledWhileServing()
{
    QFETCH(bool, identityBefore);
    // The service's identity lives beside a file, or in the data folder of the account for a server.
    const QString data = m_folder->filePath(u"data"_s);
    // XDG_DATA_HOME is where QStandardPaths looks for the data folder on Unix-like systems, so the
    // identity for the database path lands inside the temporary folder.
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    const QString folder = Enrolment::authorityFolder(m_db->path());
    // The folder must differ from the one init enrolled into, so there is no service identity
    // there yet.
    QVERIFY(folder != m_folder->filePath(u"authority"_s));
    QVERIFY(!Enrolment::loadServiceIdentity(folder));
    if (identityBefore) {
        StationLinkSettings settings = LoadStationLinkSettings(CounterConnection());
        settings.address = u"localhost"_s;
        SaveStationLinkSettings(CounterConnection(), settings);
        QVERIFY(
            Enrolment::enrol(CounterConnection(), folder, 1, m_folder->filePath(u"first"_s), m_clock->now())
                .done);
        settings.address = u"127.0.0.1"_s;
        SaveStationLinkSettings(CounterConnection(), settings);
    }
    m_service = std::make_unique<StationService>(m_db->path(), folder);
    m_service->setTiming({1500ms, 500ms, 120s});
    QVERIFY(m_service->start(QHostAddress::LocalHost, 0));
    // Without an identity the service starts but doesn't listen; with one it listens at once.
    QCOMPARE(m_service->listening(), identityBefore);

    QProcess command;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child process gets the same data folder, so it finds and updates the same identity that
    // the running service uses.
    environment.insert(u"XDG_DATA_HOME"_s, data);
    command.setProcessEnvironment(environment);
    // Channels are merged, so the start check and the failure message see everything the command
    // printed.
    command.setProcessChannelMode(QProcess::MergedChannels);
    const QString out = m_folder->filePath(u"usb/com-03"_s);
    command.start(QStringLiteral(BRIMVALE_EXECUTABLE),
                  {u"--enrol-station"_s, u"3"_s, u"--out"_s, out, u"--database"_s, m_db->path()});
    QVERIFY(command.waitForFinished(Patience));
    const QString said = QString::fromUtf8(command.readAll());
    // The command must exit with 0 and print its success line first. The whole output is shown if
    // it doesn't.
    QVERIFY2(command.exitCode() == 0 && said.startsWith(u"ลงทะเบียนเครื่อง com-03 แล้ว"_s), qPrintable(said));
    QElapsedTimer since;
    since.start();

    const auto bundle = StationBundle::load(out);
    QVERIFY(bundle);
    // The station tries as a real one does, again and again until the service takes it.
    std::unique_ptr<TestStation> station;
    // The lambda runs on each poll of QTRY. A new attempt is made only while the service listens
    // and the previous one is closed or unconnected, as a real station keeps retrying.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (station && station->last())
                return true;
            if (m_service->listening() && (!station || station->closed ||
                                           station->socket().state() == QAbstractSocket::UnconnectedState)) {
                station = std::make_unique<TestStation>(tlsOf(*bundle));
                station->open(m_service->port());
            }
            return false;
        }(),
        Patience);
    // Printed for information only; nothing is checked against this delay.
    qInfo("linked %lld ms after the command ended", qint64(since.elapsed()));
    QCOMPARE(station->last()->station, 3);
    QTRY_VERIFY_WITH_TIMEOUT(m_service->link(3).linked, Patience);
    // It met the very certificate its bundle pins.
    QVERIFY(bundle->pinned(station->socket().sslConfiguration().peerCertificate()));
    // Undone so that later tests in the run see the environment as it was.
    qunsetenv("XDG_DATA_HOME");
}

QTEST_GUILESS_MAIN(TestStationService)
#include "tst_stationservice.moc"
