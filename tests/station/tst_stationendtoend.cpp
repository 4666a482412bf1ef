#include "stationrig.h"

#include "service/enrolment.h"
#include "service/stationservice.h"

#include "base/clock.h"
#include "base/formatting.h"
#include "domain/rentals.h"
#include "domain/stationcharges.h"
#include "domain/stationlinksettings.h"
#include "link/stationbundle.h"
#include "store/connection.h"
#include "support/testdatabase.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int Patience = 20000; // ms: a slow, loaded machine, never a measure
// A change the counter commits reaches a station well inside the service's heartbeat, which sends
// every state again: a commit the service never heard of would only show at that beat.
constexpr auto Heartbeat = std::chrono::milliseconds(25000);
constexpr int Push = 12000;
const QString Program = QStringLiteral(BRIMVALE_STATION_PROGRAM);
// Far from this machine's own clock, so a client counting on its own clock would be seen.
const QDateTime Opening(QDate(2027, 3, 2), QTime(9, 0, 10));
const QString NotLinked = u"ไม่ได้เชื่อมต่อกับเคาน์เตอร์"_s;
const QString PastEnd = u"หมดเวลาที่จองไว้แล้ว กรุณาติดต่อเคาน์เตอร์"_s;

// The service's clock: stands at a moment, or runs on from it.
class ServiceClock final : public Clock
{
public:
    QDateTime currentDateTime() const override
    {
        return m_running ? m_from.addMSecs(m_since.elapsed()) : m_from;
    }
    void stand(const QDateTime& moment)
    {
        m_from = moment;
        m_running = false;
    }
    void run(const QDateTime& from)
    {
        m_from = from;
        m_since.start();
        m_running = true;
    }

private:
    QDateTime m_from = Opening;
    QElapsedTimer m_since;
    bool m_running = false;
};

// Another client of a station's X server: whether the keyboard could be taken (the station's lock
// holds it while locked) and what the shown strip's window is named (its figures).
class Screen
{
public:
    explicit Screen(const QString& display)
        : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_name = atom("_NET_WM_NAME");
        m_utf8 = atom("UTF8_STRING");
    }
    ~Screen() { xcb_disconnect(m_connection); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection) && m_root != 0; }

    // Lets the keyboard go again at once.
    bool keyboardFree()
    {
        const auto cookie = xcb_grab_keyboard(m_connection, 0, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                              XCB_GRAB_MODE_ASYNC);
        xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(m_connection, cookie, nullptr);
        const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        return free;
    }

    // The name of the shown top-level window that carries a charge; empty when none is shown.
    QString strip()
    {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (!tree)
            return {};
        QString found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && found.isEmpty(); ++i) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
            const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!shown)
                continue;
            xcb_get_property_reply_t* name = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, children[i], m_name, m_utf8, 0, 1024),
                nullptr);
            if (name) {
                const QString text = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name)),
                                                       xcb_get_property_value_length(name));
                if (text.contains(u" บาท"_s))
                    found = text;
            }
            std::free(name);
        }
        std::free(tree);
        return found;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_name = XCB_ATOM_NONE;
    xcb_atom_t m_utf8 = XCB_ATOM_NONE;
};

// A rental PC: its own X server, its enrolment bundle and the real program on it.
struct Pc {
    int station = 0;
    StationRig x;
    QString display;
    QString bundle;
    std::unique_ptr<QProcess> program;
    std::unique_ptr<Screen> screen;

    void start(const QStringList& environment = {})
    {
        program = StationRig::startProgram(Program, display, bundle, environment);
    }
    void kill()
    {
        if (!program)
            return;
        program->kill();
        program->waitForFinished();
        program.reset();
    }
};

QString comId(int station)
{
    return u"%1"_s.arg(station, 2, 10, QLatin1Char('0'));
}

} // namespace

class TestStationEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void followsTheCounter_data();
    void followsTheCounter();
    void stripShowsTheBoardsCharge_data();
    void stripShowsTheBoardsCharge();
    void bookedEndByTheServicesClock_data();
    void bookedEndByTheServicesClock();
    void serviceStoppedAndBack_data();
    void serviceStoppedAndBack();
    void killedClientComesBackLocked();

private:
    Pc& pc(int station) { return *m_pcs[station == 7 ? 0 : 1]; }
    // The service on the shop's port, as the counter runs it.
    void startService();
    // Waits until the station's X server shows it locked or not and, while the service runs, the
    // station has said so to it.
    bool settles(int station, bool locked, int timeout = Push);
    void checkIn(int station, int bookedMinutes, const QDateTime& at);

    std::unique_ptr<TestDatabase> m_db;
    ServiceClock* m_clock = nullptr;
    std::unique_ptr<Clock> m_systemClock;
    QTemporaryDir m_folder;
    quint16 m_port = 0;
    std::unique_ptr<StationService> m_service;
    std::array<std::unique_ptr<Pc>, 2> m_pcs;
};

void TestStationEndToEnd::initTestCase()
{
    auto clock = std::make_unique<ServiceClock>();
    m_clock = clock.get();
    m_systemClock = Clock::install(std::move(clock));
    m_db = std::make_unique<TestDatabase>();
    m_db->setSettings(u"ร้านปลายทาง"_s, Money::fromBaht(17), Money::fromBaht(10), 10);

    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    m_port = probe.serverPort();
    probe.close();
    StationLinkSettings settings;
    settings.address = u"127.0.0.1"_s;
    settings.port = m_port;
    SaveStationLinkSettings(CounterConnection(), settings);

    CounterConnection().setOnChangeCommitted([this] {
        if (m_service)
            m_service->changesCommitted();
    });
    for (int station : {7, 8}) {
        auto& made = m_pcs[station == 7 ? 0 : 1];
        made = std::make_unique<Pc>();
        made->station = station;
        made->bundle = m_folder.filePath(u"com-%1"_s.arg(comId(station)));
        // The certificates are good from the machine's own time, not the service's.
        const auto enrolled = Enrolment::enrol(CounterConnection(), m_folder.filePath(u"authority"_s),
                                               station, made->bundle, QDateTime::currentDateTime());
        QVERIFY2(enrolled.done, qPrintable(enrolled.message));
        // The bundle pins the certificate the service proves itself with, and only that one.
        const auto bundle = StationBundle::load(made->bundle);
        const auto serving = Enrolment::loadServiceIdentity(m_folder.filePath(u"authority"_s));
        QVERIFY(bundle && serving);
        QCOMPARE(bundle->servicePin, StationBundle::fingerprint(serving->certificate));
        made->display = made->x.startX();
        QVERIFY(!made->display.isEmpty());
        made->screen = std::make_unique<Screen>(made->display);
        QVERIFY(made->screen->ok());
    }
}

void TestStationEndToEnd::cleanupTestCase()
{
    for (auto& each : m_pcs) {
        if (each)
            each->kill();
    }
    CounterConnection().setOnChangeCommitted({});
    m_service.reset();
    m_db.reset();
    Clock::install(std::move(m_systemClock));
}

void TestStationEndToEnd::init()
{
    // Every case starts at the same moment with both stations free and locked, the service on
    // the shop's default settings and both programs running.
    m_clock->stand(Opening);
    StationLinkSettings settings = LoadStationLinkSettings(CounterConnection());
    settings.atEnd = StationLinkSettings::AtEnd::Lock;
    settings.graceMinutes = StationLinkSettings::DefaultGraceMinutes;
    SaveStationLinkSettings(CounterConnection(), settings);
    for (int station : {7, 8})
        CancelRental(CounterConnection(), comId(station), m_clock->currentDateTime());
    if (!m_service)
        startService();
    // A program that lost its service waits up to 30 s between tries.
    for (int station : {7, 8}) {
        if (!pc(station).program || pc(station).program->state() == QProcess::NotRunning)
            pc(station).start();
        QVERIFY2(settles(station, true, 2 * Patience),
                 qPrintable(u"com-%1 not locked at the start"_s.arg(comId(station))));
    }
}

void TestStationEndToEnd::startService()
{
    m_service.reset();
    const auto identity = Enrolment::loadServiceIdentity(m_folder.filePath(u"authority"_s));
    QVERIFY(identity);
    m_service = std::make_unique<StationService>(m_db->path(), *identity);
    m_service->setTiming({10s, Heartbeat, 120s});
    QVERIFY(m_service->start(QHostAddress::LocalHost, m_port));
}

bool TestStationEndToEnd::settles(int station, bool locked, int timeout)
{
    Screen& screen = *pc(station).screen;
    return QTest::qWaitFor(
        [&] {
            if (m_service) {
                const StationLink link = m_service->link(station);
                if (!link.linked || link.locked != locked)
                    return false;
            }
            return screen.keyboardFree() != locked;
        },
        timeout);
}

void TestStationEndToEnd::checkIn(int station, int bookedMinutes, const QDateTime& at)
{
    QCOMPARE(WriteCheckIn(CounterConnection(), comId(station), QString(), u"ลูกค้า"_s, bookedMinutes, at),
             RentalResult::Done);
}

void TestStationEndToEnd::followsTheCounter_data()
{
    // Each step is a command at the counter: "in 07" check-in, "pay 07", "cancel 07", "move 07 08".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("locked"); // after each step, stations 7 and 8: L locked, U unlocked
    QTest::newRow("check-in, then payment")
        << QStringList{u"in 07"_s, u"pay 07"_s} << QStringList{u"UL"_s, u"LL"_s};
    QTest::newRow("check-in, then cancellation")
        << QStringList{u"in 07"_s, u"cancel 07"_s} << QStringList{u"UL"_s, u"LL"_s};
    QTest::newRow("a move locks the one left and unlocks the other")
        << QStringList{u"in 07"_s, u"move 07 08"_s, u"pay 08"_s} << QStringList{u"UL"_s, u"LU"_s, u"LL"_s};
    QTest::newRow("both in use, one moved back and forth")
        << QStringList{u"in 08"_s, u"move 08 07"_s, u"in 08"_s, u"cancel 07"_s}
        << QStringList{u"LU"_s, u"UL"_s, u"UU"_s, u"LU"_s};
}

void TestStationEndToEnd::followsTheCounter()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, locked);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QStringList words = steps[i].split(u' ');
        const QDateTime now = m_clock->currentDateTime();
        const QString station = words.at(1);
        if (words.first() == u"in"_s) {
            checkIn(station.toInt(), 60, now);
        } else if (words.first() == u"pay"_s) {
            const auto bill = PrepareCheckOut(CounterConnection(), station, now);
            QVERIFY(bill);
            QVERIFY(RecordPayment(CounterConnection(), *bill, Money()));
        } else if (words.first() == u"cancel"_s) {
            QVERIFY(CancelRental(CounterConnection(), station, now));
        } else {
            QCOMPARE(MoveRentalRows(CounterConnection(), station, words.at(2)), RentalResult::Done);
        }
        for (int shown : {7, 8}) {
            const bool expected = locked[i].at(shown - 7) == u'L';
            QVERIFY2(settles(shown, expected),
                     qPrintable(u"after \"%1\" com-%2 is not %3"_s.arg(
                         steps[i], comId(shown), expected ? u"locked"_s : u"unlocked"_s)));
        }
    }
}

void TestStationEndToEnd::stripShowsTheBoardsCharge_data()
{
    QTest::addColumn<int>("minutesAgo");
    QTest::addColumn<int>("secondsLater"); // into the check-in's minute than the clock is into its own
    QTest::addColumn<int>("bookedMinutes");
    QTest::newRow("just started: the minimum") << 3 << 0 << 0;
    QTest::newRow("37 minutes of an open rental") << 37 << 0 << 0;
    QTest::newRow("2 hours 5 minutes of 3 booked") << 125 << 0 << 180;
    // Minutes count on the clock's minute turns, the booked end too.
    QTest::newRow("checked in late in its minute") << 125 << 40 << 180;
}

void TestStationEndToEnd::stripShowsTheBoardsCharge()
{
    QFETCH(int, minutesAgo);
    QFETCH(int, secondsLater);
    QFETCH(int, bookedMinutes);
    // The counter and the service read the books at one standing moment; the check-in was made
    // minutes before it.
    checkIn(7, bookedMinutes, Opening.addSecs(-60LL * minutesAgo + secondsLater));
    QVERIFY(settles(7, false));

    StationCharge board;
    for (const StationCharge& charge : ChargesSoFar(CounterConnection(), m_clock->currentDateTime())) {
        if (charge.comId == u"07"_s)
            board = charge;
    }
    QCOMPARE(board.minutes, minutesAgo);
    QStringList expected{u"com-07"_s, u"ใช้ไป "_s + MinutesInWords(board.minutes)};
    if (bookedMinutes)
        expected << u"เหลือ "_s + MinutesInWords(bookedMinutes - minutesAgo);
    expected << FormatAmount(board.charge, true, 2) + u" บาท"_s;
    QString strip;
    QTRY_VERIFY_WITH_TIMEOUT(!(strip = pc(7).screen->strip()).isEmpty(), Patience);
    QCOMPARE(strip, expected.join(u" · "_s));
    // The same amount as the board's charge column, however each writes it.
    const QString charge = strip.split(u" · "_s).at(expected.size() - 1);
    QCOMPARE(LeadingAmount(charge), LeadingAmount(ChargeAmountText(board.charge)));
    QVERIFY(board.charge > Money());
}

void TestStationEndToEnd::bookedEndByTheServicesClock_data()
{
    QTest::addColumn<bool>("warnOnly");
    QTest::addColumn<QStringList>("pcClock"); // the program's environment: its own clock and zone
    QTest::newRow("the shop locks") << false << QStringList{};
    QTest::newRow("the shop only warns") << true << QStringList{};
    // (A sanitized build's runtime would refuse to come after the preloaded library.)
    QTest::newRow("the shop locks, the PC's clock 5 hours ahead in another zone")
        << false
        << QStringList{
               u"LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"_s, u"FAKETIME=+5h"_s,
               u"TZ=Asia/Tokyo"_s,
               u"ASAN_OPTIONS=%1:verify_asan_link_order=0"_s.arg(qEnvironmentVariable("ASAN_OPTIONS"))};
}

void TestStationEndToEnd::bookedEndByTheServicesClock()
{
    QFETCH(bool, warnOnly);
    QFETCH(QStringList, pcClock);
    if (!pcClock.isEmpty()) {
        pc(7).kill();
        pc(7).start(pcClock);
        QVERIFY(settles(7, true, Patience));
    }
    StationLinkSettings settings = LoadStationLinkSettings(CounterConnection());
    settings.atEnd = warnOnly ? StationLinkSettings::AtEnd::Warn : StationLinkSettings::AtEnd::Lock;
    SaveStationLinkSettings(CounterConnection(), settings);

    // The service's clock runs now, 12 s before a minute turn; the hour booked ends at it (the
    // customer came late in that minute an hour ago).
    const QDateTime end(Opening.date(), QTime(Opening.time().hour(), Opening.time().minute() + 1));
    m_clock->run(end.addSecs(-12));
    checkIn(7, 60, end.addSecs(-3600 + 50));
    QVERIFY(settles(7, false));
    QVERIFY(m_clock->currentDateTime() < end);

    // Until the lock comes, the moment by the service's clock.
    QDateTime lockedAt;
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (!pc(7).screen->keyboardFree()) {
                lockedAt = m_clock->currentDateTime();
                return true;
            }
            return pc(7).screen->strip().contains(PastEnd);
        },
        Patience + 12000));
    if (warnOnly) {
        QVERIFY2(lockedAt.isNull(), "locked where the shop only warns");
        QVERIFY(m_clock->currentDateTime() >= end);
        QTest::qWait(1500);
        QVERIFY(pc(7).screen->keyboardFree());
        return;
    }
    // Not before the end, and at it rather than at the booked hour's last second (a slow
    // machine is given 10 s).
    QVERIFY2(lockedAt >= end && lockedAt < end.addSecs(10),
             qPrintable(u"locked at %1, the end is at %2"_s.arg(lockedAt.toString(Qt::ISODate),
                                                                end.toString(Qt::ISODate))));
    QVERIFY(settles(7, true));

    // Extra time booked at the counter after the end: in use again.
    QVERIFY(AddExtraTime(CounterConnection(), u"07"_s, end.addSecs(-3600 + 50), 30));
    QVERIFY(settles(7, false));
    QTRY_COMPARE_WITH_TIMEOUT(pc(7).screen->strip().section(u" · "_s, 2, 2), u"เหลือ 30 นาที"_s, Patience);
    if (!pcClock.isEmpty()) {
        // The next case's program runs on the machine's clock.
        pc(7).kill();
    }
}

void TestStationEndToEnd::serviceStoppedAndBack_data()
{
    QTest::addColumn<int>("bookedMinutes");
    QTest::addColumn<int>("secondsLeft"); // of the booked time when the service stops
    QTest::addColumn<int>("graceMinutes");
    QTest::newRow("booked: runs to its end; extra time booked meanwhile comes with the service")
        << 60 << 20 << 10;
    QTest::newRow("open: runs for the shop's grace period") << 0 << 0 << 1;
}

void TestStationEndToEnd::serviceStoppedAndBack()
{
    QFETCH(int, bookedMinutes);
    QFETCH(int, secondsLeft);
    QFETCH(int, graceMinutes);
    // The shop's grace period is read with the state: set before the check-in.
    StationLinkSettings settings = LoadStationLinkSettings(CounterConnection());
    settings.graceMinutes = graceMinutes;
    SaveStationLinkSettings(CounterConnection(), settings);
    // The booked end at a minute turn, `secondsLeft` after the service's standing clock.
    const QDateTime end(Opening.date(), QTime(Opening.time().hour(), Opening.time().minute() + 1));
    m_clock->stand(end.addSecs(-secondsLeft));
    const QDateTime checkInAt =
        bookedMinutes ? end.addSecs(-60LL * bookedMinutes) : m_clock->currentDateTime();
    checkIn(7, bookedMinutes, checkInAt);
    QVERIFY(settles(7, false));

    m_service.reset();
    // Runs on, telling the customer the counter is out of reach and for how long the station does.
    QTRY_VERIFY_WITH_TIMEOUT(pc(7).screen->strip().contains(NotLinked + u" เล่นต่อได้อีก "_s), Patience);
    QVERIFY(pc(7).screen->keyboardFree());
    if (bookedMinutes)
        QCOMPARE(AddExtraTime(CounterConnection(), u"07"_s, checkInAt, 30),
                 std::optional(bookedMinutes + 30));
    // Then locks: at the booked end, or once the grace period is over.
    QVERIFY(QTest::qWaitFor([&] { return !pc(7).screen->keyboardFree(); }, Patience + graceMinutes * 60000));
    QTest::qWait(1000);
    QVERIFY(!pc(7).screen->keyboardFree());

    // The service back: the station is still in use, and unlocks as soon as it hears so (after
    // the link's longer waits between tries).
    startService();
    QVERIFY(settles(7, false, 2 * Patience));
    QVERIFY(!pc(7).screen->strip().contains(NotLinked));
}

void TestStationEndToEnd::killedClientComesBackLocked()
{
    checkIn(7, 60, Opening);
    QVERIFY(settles(7, false));

    pc(7).kill();
    QVERIFY(QTest::qWaitFor([&] { return !m_service->link(7).linked; }, Patience));
    pc(7).start();
    // Locked before the service can say anything: this thread serves it and waits here without
    // handling its events until the new program holds the keyboard.
    QElapsedTimer waited;
    waited.start();
    while (pc(7).screen->keyboardFree() && waited.elapsed() < Patience)
        QThread::msleep(20);
    QVERIFY2(!pc(7).screen->keyboardFree(), "the restarted program did not lock");

    // Reconnected: in use again.
    QVERIFY(settles(7, false, Patience));
    QVERIFY(!pc(7).screen->strip().isEmpty());
}

QTEST_MAIN(TestStationEndToEnd)
#include "tst_stationendtoend.moc"
