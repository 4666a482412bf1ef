#include "service/enrolment.h"
#include "service/stationservice.h"

#include "domain/rentals.h"
#include "domain/stationlinksettings.h"
#include "link/stationbundle.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/serveraddress.h"
#include "support/fakeclock.h"
#include "support/testcluster.h"
#include "support/testdatabase.h"
#include "teststation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// The station service on a PostgreSQL server that restarts or stays away for a while under it:
// its stations stay linked and keep their state meanwhile, and what other counters commit once
// the server is back reaches them.
class TestServiceOutage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void outageWhileLinked_data();
    void outageWhileLinked();
    void commitBeforeTheServiceListensAgain();
    void silentServerIsGivenUp();

private:
    void startService(std::chrono::milliseconds heartbeat);
    void connectStation();
    void openCounter();
    // The service has a session on the shop's database again (and so listens again).
    bool serviceConnected();
    void checkIn();
    void pay();

    QString m_address;
    std::unique_ptr<Connection> m_counter; // another counter's, and the test's eyes
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<StationService> m_service;
    std::unique_ptr<TestStation> m_station;
    bool m_serverDown = false;
};

namespace {

constexpr int Patience = 30000; // ms: a slow machine, never a measure
// For what must come before the service's own reading at the next turn of the minute.
constexpr int ShortPatience = 20000;
const QDateTime Start(QDate(2026, 12, 13), QTime(14, 0));

TestCluster s_cluster;
int s_databases = 0;

// The service reads the books again at every turn of the clock's minute, which would carry a
// commit to the stations without any notification: a commit made just after one must reach them
// by the notification, before the next.
void pastTheMinuteTurn()
{
    const QTime now = QTime::currentTime();
    if (now.second() >= 60 - ShortPatience / 1000 - 2)
        QTest::qWait((60 - now.second()) * 1000 - now.msec() + 500);
}

// Counts the socket notifiers' wake-ups of this thread's event loop: a notifier left on a dead
// connection's socket fires on every turn.
class WakeUps : public QObject
{
public:
    WakeUps() { QCoreApplication::instance()->installEventFilter(this); }
    ~WakeUps() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::SockAct)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void TestServiceOutage::initTestCase()
{
    if (TestDatabase::serverAddress().isEmpty())
        QSKIP("no PostgreSQL server for the tests (BRIMVALE_TEST_POSTGRES)");
    QVERIFY(s_cluster.start(u"svcoutage"_s));
}

void TestServiceOutage::cleanupTestCase()
{
    if (s_cluster.started())
        s_cluster.run(u"stop"_s);
}

void TestServiceOutage::init()
{
    QString error;
    m_address = s_cluster.newShop(u"svcoutage_%1"_s.arg(++s_databases), &error);
    QVERIFY2(!m_address.isEmpty(), qPrintable(error));
    m_clock = std::make_unique<FakeClock>(Start);
    m_folder = std::make_unique<QTemporaryDir>();
    openCounter();
    m_counter->execute(u"Insert Into CafeSetup (CafeName, CafeAddress, CafeRentRate, CafeMinRentAmt,"
                       " CafeComNum, CafeIsUse, CafeRecSts) Values ('ร้านทดสอบ', '', 20, 10, 10, '0', '1')"_s);
    StationLinkSettings settings;
    settings.address = u"127.0.0.1"_s;
    SaveStationLinkSettings(*m_counter, settings);
    const auto outcome = Enrolment::enrol(*m_counter, m_folder->filePath(u"authority"_s), 1,
                                          m_folder->filePath(u"com-1"_s), m_clock->now());
    QVERIFY2(outcome.done, qPrintable(outcome.message));
}

void TestServiceOutage::cleanup()
{
    if (m_serverDown && s_cluster.run(u"up"_s))
        m_serverDown = false;
    m_station.reset();
    m_service.reset();
    m_counter.reset();
    m_clock.reset();
    m_folder.reset();
}

void TestServiceOutage::startService(std::chrono::milliseconds heartbeat)
{
    const auto identity = Enrolment::loadServiceIdentity(m_folder->filePath(u"authority"_s));
    QVERIFY(identity);
    m_service = std::make_unique<StationService>(m_address, *identity);
    m_service->setTiming({1500ms, heartbeat, 120s});
    QVERIFY(m_service->start(QHostAddress::LocalHost, 0));
    connectStation();
}

void TestServiceOutage::connectStation()
{
    m_station.reset();
    QString fault;
    const auto bundle = StationBundle::load(m_folder->filePath(u"com-1"_s), &fault);
    QVERIFY2(bundle, qPrintable(fault));
    m_station = std::make_unique<TestStation>(bundle->clientConfiguration());
    m_station->open(m_service->port());
    QTRY_VERIFY_WITH_TIMEOUT(m_station->last() && m_service->link(1).linked, Patience);
}

void TestServiceOutage::openCounter()
{
    m_counter.reset();
    m_counter = OpenConnection(m_address, u"counter"_s);
}

bool TestServiceOutage::serviceConnected()
{
    return m_counter
               ->selectValue(u"Select count(*) From pg_stat_activity"
                             " Where datname = current_database() And pid <> pg_backend_pid()"_s)
               .toInt() > 0;
}

void TestServiceOutage::checkIn()
{
    QCOMPARE(WriteCheckIn(*m_counter, u"01"_s, QString(), u"ลูกค้า"_s, 60, m_clock->now()), RentalResult::Done);
}

void TestServiceOutage::pay()
{
    const auto bill = PrepareCheckOut(*m_counter, u"01"_s, m_clock->now());
    QVERIFY(bill);
    QVERIFY(RecordPayment(*m_counter, *bill, Money()));
}

void TestServiceOutage::outageWhileLinked_data()
{
    QTest::addColumn<bool>("longOutage");
    QTest::addColumn<bool>("stationReconnects"); // its own link broke while the server was away
    QTest::newRow("the server restarted") << false << false;
    QTest::newRow("the server stopped for a while") << true << false;
    QTest::newRow("the server stopped, the station linked again meanwhile") << true << true;
}

void TestServiceOutage::outageWhileLinked()
{
    QFETCH(bool, longOutage);
    QFETCH(bool, stationReconnects);
    startService(200ms);
    if (QTest::currentTestFailed())
        return;
    checkIn();
    QTRY_VERIFY_WITH_TIMEOUT(m_station->last()->use == StationState::Use::InUse, Patience);
    const StationState before = *m_station->last();

    if (!longOutage) {
        QVERIFY(s_cluster.run(u"restart"_s));
    } else {
        QVERIFY(s_cluster.run(u"down"_s));
        m_serverDown = true;
        WakeUps wakeUps;
        // Several heartbeats with the books closed: the station hears its last state on each.
        const qsizetype heard = m_station->states.size();
        QTRY_VERIFY_WITH_TIMEOUT(m_station->states.size() >= heard + 10, Patience);
        const int beats = int(m_station->states.size() - heard);
        QVERIFY(!m_station->closed);
        QVERIFY(m_service->link(1).linked);
        for (qsizetype i = heard; i < m_station->states.size(); ++i) {
            const StationState& state = m_station->states.at(i);
            QCOMPARE(state.use, StationState::Use::InUse);
            QCOMPARE(state.checkIn, before.checkIn);
            QCOMPARE(state.bookedMinutes, before.bookedMinutes);
            QCOMPARE(state.charge, before.charge);
        }
        // A few wake-ups a beat (the frames to the station); a spinning loop makes thousands.
        QVERIFY2(wakeUps.count <= 10 * beats,
                 qPrintable(u"%1 wake-ups in %2 beats"_s.arg(wakeUps.count).arg(beats)));
        // The minutes the clock turns meanwhile are counted on, as the station counts them itself.
        m_clock->advanceMinutes(5);
        QTRY_COMPARE_WITH_TIMEOUT(m_station->last()->minutesUsed, before.minutesUsed + 5, Patience);
        if (stationReconnects) {
            // Let in on the enrolments last read, and told the rental goes on.
            connectStation();
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(m_station->last()->use, StationState::Use::InUse);
            QCOMPARE(m_station->last()->checkIn, before.checkIn);
            QCOMPARE(m_station->last()->minutesUsed, before.minutesUsed + 5);
        }
        QVERIFY(s_cluster.run(u"up"_s));
        m_serverDown = false;
    }
    openCounter();
    QTRY_VERIFY_WITH_TIMEOUT(serviceConnected(), Patience);
    // From here only the server's notifications carry the commits to the service.
    m_service->setTiming({1500ms, 1h, 120s});

    pastTheMinuteTurn();
    pay();
    QTRY_VERIFY_WITH_TIMEOUT(m_station->last()->use == StationState::Use::Free, ShortPatience);
    pastTheMinuteTurn();
    checkIn();
    QTRY_VERIFY_WITH_TIMEOUT(m_station->last()->use == StationState::Use::InUse, ShortPatience);
    QVERIFY(!m_station->closed);
    QVERIFY(m_service->link(1).linked);
}

void TestServiceOutage::commitBeforeTheServiceListensAgain()
{
    // No heartbeat for now: the service does not notice the restart by itself.
    startService(1h);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_station->last()->use, StationState::Use::Free);
    QVERIFY(s_cluster.run(u"restart"_s));
    openCounter();
    // Announced to nobody: the service's session went with the restart.
    pastTheMinuteTurn();
    checkIn();
    m_service->setTiming({1500ms, 200ms, 120s});
    QTRY_VERIFY_WITH_TIMEOUT(m_station->last()->use == StationState::Use::InUse, ShortPatience);
    QCOMPARE(m_station->last()->checkIn, Start);
    QVERIFY(!m_station->closed);
}

void TestServiceOutage::silentServerIsGivenUp()
{
    // A host that takes the connection and never answers, as a hung server or one behind a broken
    // link does: the service gives up opening the books instead of waiting on it.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const auto identity = Enrolment::loadServiceIdentity(m_folder->filePath(u"authority"_s));
    QVERIFY(identity);
    StationService service(u"host=127.0.0.1 port=%1 user=postgres dbname=shop"_s.arg(silent.serverPort()),
                           *identity);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^station service: can't open the books"_s));
    QVERIFY(!service.start(QHostAddress::LocalHost, 0));
}

QTEST_GUILESS_MAIN(TestServiceOutage)
#include "tst_serviceoutage.moc"
