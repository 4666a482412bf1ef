/*
 * Drives the counter's station-link features from end to end, with real TLS WebSocket clients
 * standing in for rental PCs. Each test builds a `Shop`: a test database with stations 1 and 2
 * enrolled, a `StationService` on a free loopback port, and an `FrmRent` board watching it, either
 * directly or through a published listener. A test connects `Station` clients and sends
 * heartbeats, then moves the fake clock and calls `linkTick` by hand. It then reads the board's
 * marks, tooltips and open alert boxes. `cleanup` fails any test that leaves a window open, so
 * every test closes its alerts and dialogs.
 */
#include "base/stations.h"
#include "desk/board/frmrent.h"
#include "desk/board/lockalerts.h"
#include "desk/board/lostlinkalerts.h"
#include "desk/board/stationbuttonbar.h"
#include "desk/board/stationlinks.h"
#include "desk/setup/frmsetup.h"
#include "desk/setup/stationsetuppanel.h"
#include "domain/stationenrolments.h"
#include "domain/stationlinksettings.h"
#include "link/stationbundle.h"
#include "link/stationmessages.h"
#include "service/enrolment.h"
#include "service/stationlinklistener.h"
#include "service/stationlinkpublisher.h"
#include "service/stationservice.h"
#include "store/connection.h"
#include "store/database.h"
#include "support/fakeclock.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWebSocket>

#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr int Patience = 15000; // ms: a slow machine, never a measure
const QDateTime Start(QDate(2026, 12, 13), QTime(14, 0, 5));

// A rental PC: a real TLS WebSocket client with its enrolment bundle, greeting once connected.
class Station
{
public:
    // Loads the enrolment bundle written for one station and takes its client TLS configuration
    // from it; a missing bundle aborts the whole run, since no test can go on without it.
    explicit Station(const QString& folder)
    {
        const auto bundle = StationBundle::load(folder);
        if (!bundle)
            qFatal("no bundle in %s", qPrintable(folder));
        m_socket.setSslConfiguration(bundle->clientConfiguration());
        // The socket itself is the context object, so this handler goes away with the socket; the
        // hello is sent on every connect, including a reconnect on the same object.
        QObject::connect(&m_socket, &QWebSocket::connected, &m_socket, [this] {
            m_socket.sendTextMessage(QString::fromUtf8(StationMessages::hello(QStringLiteral("test"))));
        });
    }
    // Port 0 is never used here: callers pass the port the service actually bound.
    void open(quint16 port) { m_socket.open(QUrl(QStringLiteral("wss://127.0.0.1:%1").arg(port))); }
    void close() { m_socket.close(); }
    // Says whether it holds its lock, as the station program does at every beat.
    void heartbeat(bool locked)
    {
        m_socket.sendTextMessage(QString::fromUtf8(StationMessages::heartbeat(locked)));
    }
    // True only in ConnectedState, so it turns false once the service drops the connection, as in
    // the confirmed forgetting case.
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

private:
    QWebSocket m_socket;
};

// A shop on a file with stations 1 and 2 enrolled, its service running here and its board following it.
struct Shop {
    // Destroyed in reverse order, so the window goes before the publisher and the service it
    // watches, and the database last.
    TestDatabase db;
    FakeClock clock{Start};
    ScriptedMessages messages;
    QTemporaryDir folder;
    // Held by pointer so it is built only after the enrolment it needs has been written.
    std::unique_ptr<StationService> service;
    // A server shop's: the service publishes the links, the counter hears them from the server.
    std::unique_ptr<StationLinkPublisher> publisher;
    // Declared after the service and publisher so that it is destroyed first and never outlives
    // what it watches.
    FrmRent window;

    Shop()
    {
        db.setSettings(QStringLiteral("ร้านทดสอบ"), Money::fromBaht(20), Money(), 4);
        StationLinkSettings settings;
        settings.address = QStringLiteral("127.0.0.1");
        // The link settings point at the loopback address before either station is enrolled.
        SaveStationLinkSettings(CounterConnection(), settings);
        for (int station : {1, 2}) {
            // Writes station N's bundle to `bundle(N)` under the temporary folder, signed by the
            // authority kept in the same folder.
            if (!Enrolment::enrol(CounterConnection(), authority(), station, bundle(station), clock.now())
                     .done)
                qFatal("enrolment failed");
        }
        // The identity is dereferenced unchecked; it exists only because the enrolments above
        // succeeded.
        const auto identity = Enrolment::loadServiceIdentity(authority());
        service = std::make_unique<StationService>(db.path(), *identity);
        service->setTiming({1500ms, 500ms, 60s});
        // Port 0 lets the system pick a free port; tests read it back through `port()`.
        if (!service->start(QHostAddress::LocalHost, 0))
            qFatal("the service did not start");
        // Lets the service hear committed counter changes, such as a forgotten enrolment. The
        // lambda captures `this`, so the destructor must clear it.
        CounterConnection().setOnChangeCommitted([this] { service->changesCommitted(); });
        // A silent beeper, so alerts make no sound during the run.
        window.setBeeper([] {});
    }
    ~Shop() { CounterConnection().setOnChangeCommitted({}); }

    void start()
    {
        // The board is loaded before it starts watching, so the first link state lands on existing
        // rows.
        window.load();
        window.watchStations(service.get());
    }
    // As `brimvale --serve-stations` and a counter on the server do it.
    void startPublished()
    {
        // The publisher follows the service, and the board hears only the listener, never the
        // service directly.
        publisher = std::make_unique<StationLinkPublisher>(db.path(), 500ms);
        publisher->follow(service.get());
        window.load();
        // The listener is parented to the window, which owns and deletes it.
        window.watchStations(new StationLinkListener(3s, &window));
    }
    std::optional<StationLink> link(int station) const { return window.stationLinks()->link(station); }
    QString authority() const { return folder.filePath(QStringLiteral("authority")); }
    QString bundle(int station) const { return folder.filePath(Stations::boardText(station)); }
    QToolButton* button(int station) const { return window.stationButtons()->button(Stations::key(station)); }
    // The link state is the tooltip's last line; a station in use has its customer line first.
    QStringList tipLines(int station) const { return button(station)->toolTip().split(QLatin1Char('\n')); }
    // Returned as int so it compares directly with the `StationButtonBar` enumerators.
    int mark(int station) const { return StationButtonBar::linkMark(button(station)); }
    QVariant rowData(int station, int role) const
    {
        return window.board()->index(window.boardRow(Stations::key(station)), FrmRent::ColStation).data(role);
    }
    QList<QMessageBox*> lostLinkAlerts() const { return alerts(QStringLiteral("frmLostLink")); }
    QList<QMessageBox*> lockAlerts() const { return alerts(QStringLiteral("frmUnlockedStation")); }
    // Counts only visible boxes, so an alert closed but not yet deleted no longer counts.
    QList<QMessageBox*> alerts(const QString& name) const
    {
        QList<QMessageBox*> open;
        for (QMessageBox* alert : window.findChildren<QMessageBox*>(name)) {
            if (alert->isVisible())
                open << alert;
        }
        return open;
    }
};

} // namespace

class TestStationLinks : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void boardFollowsTheLinks();
    void lostLinkAlert_data();
    void lostLinkAlert();
    void lockDisagreement_data();
    void lockDisagreement();
    void lockAlertComesAgainAfterAgreeing();
    void freeStationSwitchedOffThenBackUnlocked();
    void serverShopShowsPublishedLinks();
    void marksExplainedAndNamesWhole();
    void stationSettingsSavedWithTheShops();
    void forgettingAStation_data();
    void forgettingAStation();
};

// Runs after every test; any window left open, such as an unclosed alert, fails the test that left
// it.
void TestStationLinks::cleanup()
{
    QCOMPARE(openWindows(), QStringList());
}

void TestStationLinks::boardFollowsTheLinks()
{
    Shop shop;
    // Station 1 is in use, so its tooltip carries the customer above the link state.
    shop.db.occupy(QStringLiteral("01"), QString(), QStringLiteral("ลูกค้า"), Start.addSecs(-600));
    shop.start();

    // Enrolled, not linked yet; a station never enrolled looks as it always did.
    QCOMPARE(shop.mark(1), int(StationButtonBar::Unlinked));
    // Under the customer and the charge so far.
    QCOMPARE(shop.tipLines(1).first(), QStringLiteral("ลูกค้า"));
    // Enrolled but unlinked: the tooltip, the board row and a decoration all show it.
    QCOMPARE(shop.tipLines(1).last(), QStringLiteral("ไม่ได้เชื่อมต่อ"));
    QCOMPARE(shop.button(2)->toolTip(), QStringLiteral("ไม่ได้เชื่อมต่อ"));
    QCOMPARE(shop.rowData(2, Qt::ToolTipRole).toString(), QStringLiteral("ไม่ได้เชื่อมต่อ"));
    QVERIFY(!shop.rowData(2, Qt::DecorationRole).isNull());
    // Station 3 was never enrolled: no mark, an empty tooltip and no row tooltip or decoration.
    QCOMPARE(shop.mark(3), int(StationButtonBar::NoMark));
    QCOMPARE(shop.button(3)->toolTip(), QString());
    QVERIFY(shop.rowData(3, Qt::ToolTipRole).isNull());
    QVERIFY(shop.rowData(3, Qt::DecorationRole).isNull());

    Station one(shop.bundle(1));
    one.open(shop.service->port());
    QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Linked), Patience);
    QCOMPARE(shop.tipLines(1).first(), QStringLiteral("ลูกค้า"));
    // The time shown is the fake clock's, since nothing has moved it yet.
    QCOMPARE(shop.tipLines(1).last(), QStringLiteral("เชื่อมต่ออยู่ ล่าสุด 14:00:05"));
    QCOMPARE(shop.rowData(1, Qt::ToolTipRole).toString(), QStringLiteral("เชื่อมต่ออยู่ ล่าสุด 14:00:05"));
    QCOMPARE(shop.mark(2), int(StationButtonBar::Unlinked));

    // A new board keeps the marks.
    shop.window.RebuildStationBoard();
    // Rebuilding the board must carry the current link marks into the new rows.
    QCOMPARE(shop.mark(1), int(StationButtonBar::Linked));

    // Moving the clock 20 s before the close shows the row keeps the last time heard, not the time
    // of the drop.
    shop.clock.advanceSeconds(20);
    one.close();
    QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Unlinked), Patience);
    QCOMPARE(shop.rowData(1, Qt::ToolTipRole).toString(), QStringLiteral("ไม่ได้เชื่อมต่อ ล่าสุด 14:00:05"));
}

// `checkInSecondsAgo` above zero is a check-in before the start; below zero it is a check-in made
// that many seconds after the start. `seconds` is the total clock movement, and `alert` says
// whether a lost-link box is expected.
void TestStationLinks::lostLinkAlert_data()
{
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<bool>("linkedFirst");
    QTest::addColumn<bool>("stillLinked");
    QTest::addColumn<int>("checkInSecondsAgo");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("alert");
    // The loss is alerted only past 30 s: 31 s alerts and exactly 30 s does not.
    QTest::newRow("in use, cable pulled 31 s ago") << true << true << false << 600 << 31 << true;
    QTest::newRow("in use, cable pulled 30 s ago") << true << true << false << 600 << 30 << false;
    // Never linked since the start also counts as lost for a station in use.
    QTest::newRow("in use, never linked since the start") << true << false << false << 600 << 31 << true;
    QTest::newRow("in use, linked all along") << true << true << true << 600 << 300 << false;
    // A free station is never alerted for a lost link, however long it lasts.
    QTest::newRow("free, cable pulled") << false << true << false << 0 << 300 << false;
    // Worked: the clock moves 11 s and the check-in is written then. It then moves 31 − 11 = 20 s
    // more, so the customer has been in only 20 s and no alert is due.
    QTest::newRow("never linked, checked in only 20 s ago") << true << false << false << -11 << 31 << false;
}

void TestStationLinks::lostLinkAlert()
{
    QFETCH(bool, inUse);
    QFETCH(bool, linkedFirst);
    QFETCH(bool, stillLinked);
    QFETCH(int, checkInSecondsAgo);
    QFETCH(int, seconds);
    QFETCH(bool, alert);
    Shop shop;
    // A check-in after the start is written once the clock has moved (negative: seconds after the start).
    if (inUse && checkInSecondsAgo > 0)
        shop.db.occupy(QStringLiteral("01"), QString(), QStringLiteral("ลูกค้า"),
                       Start.addSecs(-checkInSecondsAgo));
    shop.start();
    Station one(shop.bundle(1));
    // Waits for each mark change so the board has taken in the link before the clock moves.
    if (linkedFirst) {
        one.open(shop.service->port());
        QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Linked), Patience);
        if (!stillLinked) {
            one.close();
            QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Unlinked), Patience);
        }
    }
    // The check-in is written after the clock moves and the board is refreshed to take it in. The
    // remaining movement keeps the total at `seconds`.
    if (inUse && checkInSecondsAgo < 0) {
        shop.clock.advanceSeconds(-checkInSecondsAgo);
        shop.db.occupy(QStringLiteral("01"), QString(), QStringLiteral("ลูกค้า"), shop.clock.now());
        shop.window.refreshBoard();
        shop.clock.advanceSeconds(seconds + checkInSecondsAgo);
    } else {
        shop.clock.advanceSeconds(seconds);
    }
    // The timer must be running, though the test ticks by hand so that only the fake clock
    // decides.
    QVERIFY(shop.window.linkTimer()->isActive());
    // Two ticks, so that an alert due on either tick has been raised. The `alert` column also
    // expects no second box after the repeat tick.
    shop.window.linkTick();
    shop.window.linkTick();

    const QList<QMessageBox*> alerts = shop.lostLinkAlerts();
    QCOMPARE(alerts.size(), alert ? 1 : 0);
    if (alert) {
        // Station 1 shows as "com-01" in the alert.
        QCOMPARE(alerts.first()->text(), QStringLiteral("com-01 ขาดการเชื่อมต่อกับเคาน์เตอร์เกิน 30 วินาที"));
        QCOMPARE(alerts.first()->windowTitle(), LostLinkAlerts::Title);
        // Not bound to the main window: usable over any dialog open on it.
        QVERIFY(!alerts.first()->windowHandle()->transientParent());
    }
    // Closing the main window closes its alert boxes too, which `cleanup` relies on.
    shop.window.close();
}

void TestStationLinks::lockDisagreement_data()
{
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("alert");
    QTest::addColumn<int>("mark");
    // A free station reporting an open screen is a disagreement, shown by the Unlocked mark. Its
    // alert comes only past 10 s: 11 s alerts and 10 s does not.
    QTest::newRow("free, screen open 11 s")
        << false << false << 11 << true << int(StationButtonBar::Unlocked);
    QTest::newRow("free, screen open 10 s")
        << false << false << 10 << false << int(StationButtonBar::Unlocked);
    // Free and locked, or in use with the screen open, both agree, so the mark stays Linked and no
    // alert comes.
    QTest::newRow("free, locked") << false << true << 300 << false << int(StationButtonBar::Linked);
    QTest::newRow("in use, screen open") << true << false << 300 << false << int(StationButtonBar::Linked);
}

void TestStationLinks::lockDisagreement()
{
    QFETCH(bool, inUse);
    QFETCH(bool, locked);
    QFETCH(int, seconds);
    QFETCH(bool, alert);
    QFETCH(int, mark);
    Shop shop;
    if (inUse)
        shop.db.occupy(QStringLiteral("01"), QString(), QStringLiteral("ลูกค้า"), Start.addSecs(-600));
    shop.start();
    Station one(shop.bundle(1));
    one.open(shop.service->port());
    QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Linked), Patience);
    // The heartbeat's lock state is awaited in the link itself before the mark is checked.
    one.heartbeat(locked);
    QTRY_COMPARE_WITH_TIMEOUT(shop.link(1)->locked, locked, Patience);
    QCOMPARE(shop.mark(1), mark);

    shop.clock.advanceSeconds(seconds);
    shop.window.linkTick();
    shop.window.linkTick();
    const QList<QMessageBox*> alerts = shop.lockAlerts();
    QCOMPARE(alerts.size(), alert ? 1 : 0);
    // The station stays linked throughout, so no lost-link alert may appear alongside.
    QCOMPARE(shop.lostLinkAlerts().size(), 0);
    if (alert) {
        QCOMPARE(alerts.first()->text(), QStringLiteral("com-01 ว่างอยู่แต่หน้าจอไม่ได้ล็อก เกิน 10 วินาที"));
        QVERIFY(alerts.first()->informativeText().startsWith(
            QStringLiteral("ตรวจดูที่เครื่อง (อาจมีโปรแกรมอื่นยึดแป้นพิมพ์ไว้)")));
        QCOMPARE(alerts.first()->windowTitle(), LockAlerts::Title);
        QVERIFY(!alerts.first()->windowHandle()->transientParent());
    }
    shop.window.close();
}

void TestStationLinks::lockAlertComesAgainAfterAgreeing()
{
    Shop shop;
    shop.start();
    Station one(shop.bundle(1));
    one.open(shop.service->port());
    QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Linked), Patience);
    one.heartbeat(false);
    // Free station, screen open: the mark turns Unlocked as soon as the heartbeat lands.
    QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Unlocked), Patience);
    shop.clock.advanceSeconds(11);
    shop.window.linkTick();
    // 11 s past the disagreement, one alert.
    QCOMPARE(shop.lockAlerts().size(), 1);
    // One alert for one disagreement, however long it lasts.
    shop.clock.advanceSeconds(60);
    shop.window.linkTick();
    QCOMPARE(shop.lockAlerts().size(), 1);
    // Closing the alert does not re-raise it while the same disagreement goes on.
    shop.lockAlerts().first()->close();
    QTRY_COMPARE(shop.lockAlerts().size(), 0);
    shop.window.linkTick();
    QCOMPARE(shop.lockAlerts().size(), 0);

    // The station takes its lock: the two agree; it loses it again: a new alert, 10 s later.
    one.heartbeat(true);
    QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Linked), Patience);
    // This tick sees the station agree again, ending the old disagreement so that a new one starts
    // its own count.
    shop.window.linkTick();
    one.heartbeat(false);
    QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Unlocked), Patience);
    // Worked: 5 s is too soon; after 6 s more the total is 11 s, past the 10 s limit.
    shop.clock.advanceSeconds(5);
    shop.window.linkTick();
    QCOMPARE(shop.lockAlerts().size(), 0);
    shop.clock.advanceSeconds(6);
    shop.window.linkTick();
    QCOMPARE(shop.lockAlerts().size(), 1);
    shop.window.close();
}

void TestStationLinks::freeStationSwitchedOffThenBackUnlocked()
{
    Shop shop;
    shop.start();
    {
        Station one(shop.bundle(1));
        one.open(shop.service->port());
        QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Linked), Patience);
        one.heartbeat(true);
        // Waits until the heartbeat has been heard, so the station is known to have been locked
        // before it went away.
        QTRY_VERIFY_WITH_TIMEOUT(shop.link(1)->lastHeard.isValid(), Patience);
        one.close();
        QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Unlinked), Patience);
    }
    // Switched off for the night: a mark, no alert.
    shop.clock.advanceSeconds(3600);
    shop.window.linkTick();
    QCOMPARE(shop.lockAlerts().size() + shop.lostLinkAlerts().size(), 0);

    Station again(shop.bundle(1));
    again.open(shop.service->port());
    QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Linked), Patience);
    again.heartbeat(false);
    QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Unlocked), Patience);
    // The 10 s count starts from the new unlocked report, not from the hour before: 10 s stays
    // quiet, and 11 s alerts.
    shop.clock.advanceSeconds(10);
    shop.window.linkTick();
    QCOMPARE(shop.lockAlerts().size(), 0);
    shop.clock.advanceSeconds(1);
    shop.window.linkTick();
    QCOMPARE(shop.lockAlerts().size(), 1);
    shop.window.close();
}

void TestStationLinks::serverShopShowsPublishedLinks()
{
    // The published path runs only against a database server; on a file the counter holds the
    // service itself.
    if (!TestDatabase::onServer())
        QSKIP("a shop on a file has its service in the counter");
    Shop shop;
    // Station 2 is in use and never links, which the later lost-link check relies on.
    shop.db.occupy(QStringLiteral("02"), QString(), QStringLiteral("ลูกค้า"), Start.addSecs(-600));
    shop.startPublished();
    // Before any station connects, the listener shows enrolled station 1 as unlinked.
    QCOMPARE(shop.mark(1), int(StationButtonBar::Unlinked));

    Station one(shop.bundle(1));
    one.open(shop.service->port());
    QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Linked), Patience);
    QCOMPARE(shop.rowData(1, Qt::ToolTipRole).toString(), QStringLiteral("เชื่อมต่ออยู่ ล่าสุด 14:00:05"));
    // Its open screen on a free station, and the alert, as on a file.
    one.heartbeat(false);
    QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Unlocked), Patience);
    shop.clock.advanceSeconds(11);
    shop.window.linkTick();
    QCOMPARE(shop.lockAlerts().size(), 1);

    // Someone with a login sends what is not our layout: nothing changes.
    {
        // A separate login posts its own payload on the publisher's channel. The 300 ms wait lets
        // it arrive, and the mark must not change.
        auto other = OpenConnection(shop.db.path(), QStringLiteral("forger"));
        other->selectValue(QStringLiteral("Select pg_notify(?, ?)"),
                           {StationLinkPublisher::Channel, QStringLiteral("1;01,0,1,-;01,0,1,-")});
    }
    QTest::qWait(300);
    QCOMPARE(shop.mark(1), int(StationButtonBar::Unlocked));

    // The station in use that never linked: its loss is alerted as on a file.
    shop.clock.advanceSeconds(30);
    shop.window.linkTick();
    QCOMPARE(shop.lostLinkAlerts().size(), 1);

    // A counter started later has the links within one beat.
    {
        // A second, separate `StationLinks` with its own listener starts unlinked and catches up
        // from the publisher.
        StationLinks later;
        later.setEnrolled({1, 2});
        later.watch(new StationLinkListener(3s, &later));
        QCOMPARE(later.link(1)->linked, false);
        QTRY_COMPARE_WITH_TIMEOUT(later.link(1)->linked, true, Patience);
        QCOMPARE(later.link(1)->locked, false);
    }

    one.close();
    QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Unlinked), Patience);
    QCOMPARE(shop.rowData(1, Qt::ToolTipRole).toString(), QStringLiteral("ไม่ได้เชื่อมต่อ ล่าสุด 14:00:05"));

    // The service gone: once it has been silent for three beats nothing is taken as linked.
    Station two(shop.bundle(2));
    two.open(shop.service->port());
    QTRY_COMPARE_WITH_TIMEOUT(shop.mark(2), int(StationButtonBar::Linked), Patience);
    // With the publisher gone the listener hears nothing more, and after silence it takes the
    // links as down, so station 2 turns Unlinked.
    shop.publisher.reset();
    QTRY_COMPARE_WITH_TIMEOUT(shop.mark(2), int(StationButtonBar::Unlinked), Patience);
    // The lock and lost-link alerts still open are closed so that `cleanup` passes.
    for (QMessageBox* alert : shop.lockAlerts() + shop.lostLinkAlerts())
        alert->close();
    shop.window.close();
}

void TestStationLinks::marksExplainedAndNamesWhole()
{
    // A counter with a large font, as a shop sets it for the operator's eyes.
    const QFont usual = QApplication::font();
    QFont large = usual;
    large.setPointSize(18);
    QApplication::setFont(large);
    // The deleter restores the usual font however the test leaves, including through a failed
    // check's early return.
    const std::unique_ptr<const QFont, void (*)(const QFont*)> restoring(
        &usual, [](const QFont* font) { QApplication::setFont(*font); });
    Shop shop;
    shop.start();
    shop.window.show();
    // The window must be shown and exposed so the columns have real widths to measure.
    QVERIFY(QTest::qWaitForWindowExposed(&shop.window));
    Station one(shop.bundle(1));
    one.open(shop.service->port());
    QTRY_COMPARE_WITH_TIMEOUT(shop.mark(1), int(StationButtonBar::Linked), Patience);

    // The board's station column: a name with its mark is not cut, and its header tells the marks.
    QTreeView* view = shop.window.boardView();
    // What the view needs for a row's name and mark, measured as its style lays them out.
    for (int station : {1, 2, 4}) {
        const QModelIndex name =
            shop.window.board()->index(shop.window.boardRow(Stations::key(station)), FrmRent::ColStation);
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.widget = view;
        option.font = view->font();
        option.fontMetrics = view->fontMetrics();
        const int side = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
        // Falls back to the style's small icon size when the view sets no icon size of its own.
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(side, side);
        option.text = name.data().toString();
        option.features = QStyleOptionViewItem::HasDisplay;
        if (const QVariant mark = name.data(Qt::DecorationRole); mark.isValid()) {
            option.icon = mark.value<QIcon>();
            option.features |= QStyleOptionViewItem::HasDecoration;
        }
        // The width the style needs for this name and mark, which the column must not cut.
        const int needed =
            view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).width();
        QVERIFY2(view->columnWidth(FrmRent::ColStation) >= needed,
                 qPrintable(QStringLiteral("%1: %2 < %3")
                                .arg(option.text)
                                .arg(view->columnWidth(FrmRent::ColStation))
                                .arg(needed)));
    }
    // The station column's header tooltip must name each of the three link states.
    const QString legend =
        shop.window.board()->headerData(FrmRent::ColStation, Qt::Horizontal, Qt::ToolTipRole).toString();
    for (const QString& meaning :
         {QStringLiteral("เชื่อมต่ออยู่"), QStringLiteral("ไม่ได้เชื่อมต่อ"), QStringLiteral("ว่างอยู่แต่หน้าจอไม่ได้ล็อก")})
        QVERIFY2(legend.contains(meaning), qPrintable(legend));

    // The settings' list shows each link text whole, with the legend beside it.
    QTimer::singleShot(0, &shop.window, [&] {
        auto* window = shop.window.findChild<frmSetup*>();
        QVERIFY(window);
        // However this ends, the window closes and the test goes on.
        const std::unique_ptr<frmSetup, void (*)(frmSetup*)> closing(window,
                                                                     [](frmSetup* open) { open->reject(); });
        QTRY_VERIFY(window->isVisible());
        QTreeWidget* list = window->findChild<QTreeWidget*>(QStringLiteral("lstStations"));
        const QFontMetrics metrics(list->font());
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QString text = list->topLevelItem(row)->text(2);
            const QRect shown = list->visualItemRect(list->topLevelItem(row));
            // Column 2 holds the link text: it must fit its column, and the column must end within
            // the viewport.
            QVERIFY2(list->columnWidth(2) > metrics.horizontalAdvance(text), qPrintable(text));
            QVERIFY2(list->header()->sectionPosition(2) + list->columnWidth(2) <= list->viewport()->width(),
                     qPrintable(text));
            QVERIFY(shown.isValid());
        }
        QWidget* legendLine = window->findChild<QWidget*>(QStringLiteral("LinkLegend"));
        QVERIFY(legendLine && legendLine->isVisible());
    });
    shop.window.menuBar2()->findChild<QAction*>(QStringLiteral("Setup"))->trigger();
    shop.window.close();
}

void TestStationLinks::stationSettingsSavedWithTheShops()
{
    Shop shop;
    {
        frmSetup window;
        window.show();
        // Index 1 is saved as `AtEnd::Warn` in the expected settings below.
        window.findChild<QComboBox*>(QStringLiteral("cboAtEnd"))->setCurrentIndex(1);
        window.findChild<QSpinBox*>(QStringLiteral("spnGrace"))->setValue(25);
        window.findChild<QSpinBox*>(QStringLiteral("spnPort"))->setValue(50123);
        // Surrounding spaces are trimmed on saving, as the expected "counter.lan" shows.
        window.findChild<QLineEdit*>(QStringLiteral("txtStationAddress"))
            ->setText(QStringLiteral(" counter.lan "));
        auto* everyNetwork = window.findChild<QCheckBox*>(QStringLiteral("chkEveryNetwork"));
        QCOMPARE(everyNetwork->text(), QStringLiteral("รับการเชื่อมต่อจากทุกเครือข่าย"));
        QVERIFY(!everyNetwork->isChecked());
        QTest::mouseClick(everyNetwork, Qt::LeftButton);
        // Yes is queued for whichever question comes next from this point.
        shop.messages.answer(Messages::Yes);
        // F2 saves and closes the window, as the next check confirms.
        QTest::keyClick(&window, Qt::Key_F2);
        QVERIFY(!window.isVisible());
    }
    StationLinkSettings expected;
    expected.atEnd = StationLinkSettings::AtEnd::Warn;
    expected.graceMinutes = 25;
    expected.port = 50123;
    expected.address = QStringLiteral("counter.lan");
    expected.everyNetwork = true;
    QCOMPARE(LoadStationLinkSettings(CounterConnection()), expected);

    // A fresh window reads the saved values back into every control.
    frmSetup again;
    QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("cboAtEnd"))->currentText(),
             QStringLiteral("เตือนอย่างเดียว"));
    QCOMPARE(again.findChild<QSpinBox*>(QStringLiteral("spnGrace"))->value(), 25);
    QCOMPARE(again.findChild<QSpinBox*>(QStringLiteral("spnPort"))->value(), 50123);
    QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("txtStationAddress"))->text(),
             QStringLiteral("counter.lan"));
    QVERIFY(again.findChild<QCheckBox*>(QStringLiteral("chkEveryNetwork"))->isChecked());
}

void TestStationLinks::forgettingAStation_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("confirmed") << true;
    QTest::newRow("declined") << false;
}

void TestStationLinks::forgettingAStation()
{
    QFETCH(bool, yes);
    Shop shop;
    shop.start();
    Station two(shop.bundle(2));
    two.open(shop.service->port());
    QTRY_COMPARE_WITH_TIMEOUT(shop.mark(2), int(StationButtonBar::Linked), Patience);

    // The settings window as the operator opens it from the main window.
    QStringList listed;
    // The same queued-callback pattern: the setup window is looked up once the action has opened
    // it.
    QTimer::singleShot(0, &shop.window, [&] {
        auto* window = shop.window.findChild<frmSetup*>();
        QVERIFY(window);
        QTreeWidget* list = window->findChild<QTreeWidget*>(QStringLiteral("lstStations"));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            listed << list->topLevelItem(i)->text(0) + QLatin1Char(' ') + list->topLevelItem(i)->text(2);
        // Row 1 is com-02, the linked station, as the list recorded above shows.
        list->setCurrentItem(list->topLevelItem(1));
        // The scripted answer decides whether the forget prompt is confirmed.
        shop.messages.answer(yes ? Messages::Yes : Messages::No);
        window->findChild<QPushButton*>(QStringLiteral("cmdForget"))->click();
        // Rejecting closes the window, which lets the action's call return.
        window->reject();
    });
    shop.window.menuBar2()->findChild<QAction*>(QStringLiteral("Setup"))->trigger();

    QCOMPARE(listed, QStringList({QStringLiteral("com-01 ไม่ได้เชื่อมต่อ"),
                                  QStringLiteral("com-02 เชื่อมต่ออยู่ ล่าสุด 14:00:05")}));
    // Exactly one question was asked: the forget prompt for com-02.
    QCOMPARE(shop.messages.questions(),
             QStringList{StationSetupPanel::ForgetPrompt(QStringLiteral("com-02"))});
    // The last enrolment listed is station 2's; its fingerprint maps to no station exactly when
    // the forget went through.
    QCOMPARE(StationEnrolments::stationOf(CounterConnection(),
                                          StationEnrolments::list(CounterConnection()).last().fingerprint)
                 .isEmpty(),
             yes);
    if (yes) {
        QCOMPARE(shop.messages.dones(), QStringList{QStringLiteral("ยกเลิกการลงทะเบียนเครื่อง com-02 แล้ว")});
        // The service drops it, and the board shows it as never enrolled.
        QTRY_VERIFY_WITH_TIMEOUT(!two.isOpen(), Patience);
        QCOMPARE(shop.mark(2), int(StationButtonBar::NoMark));
        QCOMPARE(shop.button(2)->toolTip(), QString());
    } else {
        // Declined: the enrolment, the link and the mark all stay as they were.
        QCOMPARE(shop.mark(2), int(StationButtonBar::Linked));
        QVERIFY(two.isOpen());
    }
}

// Builds `main`, which creates the application and runs every slot of the test class.
QTEST_MAIN(TestStationLinks)
#include "tst_stationlinks.moc"
