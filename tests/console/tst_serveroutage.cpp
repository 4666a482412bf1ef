/*
 * Tests how the rental counter's main window rides out a broken link to a PostgreSQL server
 * without losing or doubling a payment. Each test builds a Counter, which makes a fresh shop
 * database, seeds it through a Direct connection and opens the counter through a Relay whose mode
 * the test switches. The flow is always the same: construct the Counter, call open(), set its pay
 * callback, then click a station. The click opens the payment dialog, and the dialog runner hands
 * it to the callback. Afterwards the test checks the server's tables through Direct, which
 * bypasses the relay, and checks the window's board and status line.
 */
#include "desk/board/frmpaycom.h"
#include "desk/board/frmrent.h"
#include "desk/board/stationbuttonbar.h"
#include "store/database.h"
#include "store/datamessages.h"
#include "store/dbvalues.h"
#include "store/linkwatchdog.h"
#include "store/schema.h"
#include "store/serveraddress.h"
#include "store/serverlink.h"
#include "support/fakeclock.h"
#include "support/scriptedmessages.h"
#include "support/testcluster.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

// A counter on a PostgreSQL server whose link breaks while its main window is open: the server
// restarts, the counter's session is ended, the network between them is cut or falls silent, or
// the link breaks just as a payment commits. The counter must ride it out, write nothing it was
// refused, and lose or double nothing.
class TestServerOutage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void paymentRefusedDuringAnOutageThenPaidOnce();
    void sessionEndedAndServerRestarted_data();
    void sessionEndedAndServerRestarted();
    void silentLinkBecomesAnOutage();
    void linkBrokenDuringCommit_data();
    void linkBrokenDuringCommit();
};

namespace {

// Fixed time for the counter's FakeClock; station 01 is seeded as checked in 95 minutes before it.
const QDateTime Now(QDate(2026, 12, 12), QTime(18, 0));
// Milliseconds that each QTRY wait allows for the counter to notice a lost link or to reconnect.
constexpr int Patience = 30000;

// Between the counter and the server: a TCP port forwarding to the server's Unix socket, on a
// thread of its own (the counter's thread waits on the server while it forwards).
class Relay : public QObject
{
public:
    // Read by pass and by the server-side readyRead handler on the relay thread; set only through
    // setMode.
    enum Mode {
        Forward,
        Cut,           // every link closed, new ones refused
        Silent,        // links stay open, nothing goes through
        BreakAtCommit, // a COMMIT reaches the server, then the link closes before the answer
        DropCommit,    // the link closes with a COMMIT that never reached the server
    };

    // The object moves to its own thread first, so the listener and every socket it later creates
    // belong to that thread; port 0 lets the system pick a free port.
    explicit Relay(const QString& serverSocket) : m_serverSocket(serverSocket)
    {
        moveToThread(&m_thread);
        m_thread.start();
        onThread([this] {
            m_listener = new QTcpServer(this);
            m_listener->listen(QHostAddress::LocalHost, 0);
            connect(m_listener, &QTcpServer::newConnection, this, &Relay::accept);
        });
    }
    // Sockets and the listener are deleted on the relay thread they live in, before that thread is
    // stopped.
    ~Relay() override
    {
        onThread([this] {
            closeLinks();
            delete m_listener;
        });
        m_thread.quit();
        m_thread.wait();
    }

    // Blocks until the relay thread has read the listener's port.
    quint16 port()
    {
        quint16 port = 0;
        onThread([this, &port] { port = m_listener->serverPort(); });
        return port;
    }
    // Blocks until the relay thread has applied the mode, so the test's next keystroke already
    // meets it. Cut closes the existing links here, and accept refuses new ones.
    void setMode(Mode mode)
    {
        onThread([this, mode] {
            m_mode = mode;
            if (mode == Cut)
                closeLinks();
        });
    }

private:
    struct Link {
        QTcpSocket* counter;
        QLocalSocket* server;
    };

    // A BlockingQueuedConnection makes the caller wait for the work to finish on the relay thread,
    // so this must not be called from that thread itself.
    void onThread(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
    }
    // Aborts both ends of each link at once, without flushing anything pending.
    void closeLinks()
    {
        for (const Link& link : std::as_const(m_links)) {
            link.counter->abort();
            link.server->abort();
            delete link.counter;
            delete link.server;
        }
        m_links.clear();
    }
    // Drains every pending connection. Each one gets its own local-socket connection to the
    // server, opened synchronously with a wait of up to five seconds.
    void accept()
    {
        while (QTcpSocket* counter = m_listener->nextPendingConnection()) {
            if (m_mode == Cut) {
                counter->abort();
                counter->deleteLater();
                continue;
            }
            auto* server = new QLocalSocket(this);
            server->connectToServer(m_serverSocket);
            if (!server->waitForConnected(5000)) {
                // The server is down (restarting): so is this link.
                counter->abort();
                counter->deleteLater();
                server->deleteLater();
                continue;
            }
            m_links.append({counter, server});
            connect(counter, &QTcpSocket::readyRead, this,
                    [this, counter, server] { pass(counter, server); });
            // In Silent mode the server's answer is not read, so nothing reaches the counter.
            connect(server, &QLocalSocket::readyRead, this, [this, counter, server] {
                if (m_mode != Silent)
                    counter->write(server->readAll());
            });
            // Closing either end closes its partner, so a dropped side is seen by both the server
            // and the counter.
            connect(counter, &QTcpSocket::disconnected, server, &QLocalSocket::disconnectFromServer);
            connect(server, &QLocalSocket::disconnected, counter, &QTcpSocket::disconnectFromHost);
        }
    }
    // Carries one read's worth of bytes from the counter to the server, unless the mode is holding
    // a COMMIT back.
    void pass(QTcpSocket* counter, QLocalSocket* server)
    {
        if (m_mode == Silent)
            return; // left unread: the counter's side still takes every byte
        const QByteArray data = counter->readAll();
        // Matches the text COMMIT followed by a NUL byte, so it only catches a statement whose
        // text ends right there.
        const bool commit = data.contains(QByteArray("COMMIT\0", 7));
        if (commit && (m_mode == BreakAtCommit || m_mode == DropCommit)) {
            if (m_mode == BreakAtCommit) {
                server->write(data);
                server->flush();
            }
            // Each break mode fires once: the counter's reconnect and its later statements pass
            // through normally.
            m_mode = Forward;
            // The server side closes after what was written reached it.
            counter->abort();
            return;
        }
        server->write(data);
    }

    QThread m_thread;
    QString m_serverSocket;
    QTcpServer* m_listener = nullptr;
    QList<Link> m_links;
    std::atomic<Mode> m_mode = Forward;
};

// One test server shared by all tests; started in initTestCase and stopped in cleanupTestCase.
TestCluster s_cluster;
// Numbers each Counter's database (outage_1, outage_2, …) so that no test reuses another's shop.
int s_databases = 0;

// A connection beside the counter's, straight to the server: another counter, and the test's eyes.
class Direct
{
public:
    // Uses the fixed connection name, so only one Direct may exist at a time. A failure to open
    // ends the whole run.
    explicit Direct(const QString& database)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), Name);
        db.setConnectOptions(*ServerAddress::connectOptions(s_cluster.address()) + QStringLiteral(" dbname=") +
                             database);
        if (!db.open())
            qFatal("direct: %s", qPrintable(db.lastError().text()));
    }
    // The connection is closed before its name is removed.
    ~Direct()
    {
        QSqlDatabase::database(Name, false).close();
        QSqlDatabase::removeDatabase(Name);
    }
    // Binds values positionally in list order. Returns the first column of the first row, or an
    // invalid QVariant when there is no row; any SQL error ends the run.
    QVariant value(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query(QSqlDatabase::database(Name, false));
        query.prepare(sql);
        for (const QVariant& v : values)
            query.addBindValue(v);
        if (!query.exec())
            qFatal("direct: %s", qPrintable(query.lastError().text()));
        return query.next() ? query.value(0) : QVariant();
    }

private:
    static inline const QString Name = QStringLiteral("direct");
};

// The counter under test, its shop made afresh on the test's server and reached through the relay.
struct Counter {
    QString database = QStringLiteral("outage_%1").arg(++s_databases);
    std::unique_ptr<Relay> relay;
    std::unique_ptr<Direct> direct;
    FakeClock clock{Now};
    ScriptedMessages messages;
    std::unique_ptr<FrmRent> window;
    // By default a payment dialog is cancelled; tests replace this to press keys inside the
    // dialog.
    std::function<void(FrmPayCom&)> pay = [](FrmPayCom& dialog) { dialog.reject(); };

    // Seeds a settings row (rate 20, minimum 10, 10 stations) and marks station 01 as occupied by
    // a walk-in with no time lock, checked in 95 minutes before Now.
    Counter()
    {
        QString error;
        if (s_cluster.newShop(database, &error).isEmpty())
            qFatal("new shop: %s", qPrintable(error));
        direct = std::make_unique<Direct>(database);
        direct->value(
            QStringLiteral("Insert Into CafeSetup (CafeName, CafeAddress, CafeRentRate, CafeMinRentAmt,"
                           " CafeComNum, CafeIsUse, CafeRecSts) Values ('shop', '', 20, 10, 10, '0', '1')"));
        direct->value(QStringLiteral("Update Computer Set CustID = '', CustName = 'walk-in', ComChkIn = ?,"
                                     " ComRecSts = '1', ComTimeLock = 0 Where ComID = '01'"),
                      {toDbMoment(Now.addSecs(-95 * 60))});
        relay = std::make_unique<Relay>(s_cluster.socketPath());
    }
    // The window goes first, then the counter's own connection, then Direct, and the relay last,
    // so no socket outlives the relay's thread.
    ~Counter()
    {
        if (window)
            window->close();
        window.reset();
        CloseDatabase();
        direct.reset();
        relay.reset();
    }

    // Opens the shop through the relay, with short bounds so that the test waits little.
    void open()
    {
        // connect_timeout of 2 s and statement_timeout of 2000 ms keep each wait on a cut or
        // silent link short.
        OpenDatabase(QStringLiteral("host=127.0.0.1 port=%1 user=postgres dbname=%2 connect_timeout=2"
                                    " options='-c statement_timeout=2000'")
                         .arg(relay->port())
                         .arg(database),
                     QString());
        window = std::make_unique<FrmRent>();
        // Replaces the modal run of dialogs: payment dialogs go to pay, and any other dialog is
        // rejected at once.
        window->setDialogRunner([this](QDialog& dialog) {
            dialog.show();
            if (auto* payment = qobject_cast<FrmPayCom*>(&dialog))
                pay(*payment);
            else
                dialog.reject();
        });
        window->setBeeper([] {});
        window->load();
        window->show();
    }
    void clickStation(const char* key)
    {
        window->stationButtonClick(window->stationButtons()->button(QLatin1String(key)));
    }
    // Counted over Direct, so the count shows what the server holds whatever the relay is doing.
    int statements(const QString& table = QStringLiteral("Statement"))
    {
        return direct->value(QStringLiteral("Select Count(*) From ") + table).toInt();
    }
    QString stationStatus(const QString& comId)
    {
        return direct->value(QStringLiteral("Select ComRecSts From Computer Where ComID = ?"), {comId})
            .toString();
    }
    // Empty while the status line is hidden.
    QString line() const
    {
        return window->serverLine()->isVisible() ? window->serverLine()->text() : QString();
    }
    bool stationShownOccupied(const char* key) const
    {
        return StationButtonBar::image(window->stationButtons()->button(QLatin1String(key))) ==
               StationButtonBar::Occupied;
    }
};

// A failing QVERIFY here returns only from this helper; the caller goes on.
void typeDiscount(FrmPayCom& dialog, const QString& text)
{
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("txtDiscount"));
    QVERIFY(field);
    field->setFocus();
    QTest::keyClicks(field, text);
}

} // namespace

void TestServerOutage::initTestCase()
{
    // Skips every test when no PostgreSQL server is configured for the tests.
    if (TestDatabase::serverAddress().isEmpty())
        QSKIP("no PostgreSQL server for the tests (BRIMVALE_TEST_POSTGRES)");
    QVERIFY(s_cluster.start(QStringLiteral("outage")));
}

void TestServerOutage::cleanupTestCase()
{
    if (s_cluster.started())
        s_cluster.run(QStringLiteral("stop"));
}

void TestServerOutage::init()
{
    // Each test must start with the link up; a test that leaves it down makes the next one fail
    // here.
    QVERIFY(!ServerLink::instance()->isDown());
}

void TestServerOutage::cleanup()
{
    // No test may leave a visible top-level window behind.
    QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
            std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                         [](QWidget* widget) { return widget->isVisible(); }));
}

void TestServerOutage::paymentRefusedDuringAnOutageThenPaidOnce()
{
    Counter counter;
    counter.open();
    int refusals = 0;
    bool keptOpen = false;
    QString keptDiscount;
    QString lineMeanwhile;
    // Runs inside the open payment dialog. The first F2 meets a cut link and must be refused once,
    // with the dialog kept open, the discount kept and the status line showing the outage.
    // Meanwhile the other counter's update and the check that nothing was written go over Direct.
    // Then the link is restored, the test waits until it is up, and the second F2 pays.
    counter.pay = [&](FrmPayCom& dialog) {
        typeDiscount(dialog, QStringLiteral("5"));
        // The link goes while the operator is at the payment dialog.
        counter.relay->setMode(Relay::Cut);
        QTest::keyClick(&dialog, Qt::Key_F2);
        refusals = counter.messages.errors().count(DataMessages::commandRefused());
        keptOpen = dialog.isVisible();
        keptDiscount = dialog.findChild<QLineEdit*>(QStringLiteral("txtDiscount"))->text();
        lineMeanwhile = counter.line();
        // Another counter takes a station meanwhile, straight on the server.
        counter.direct->value(
            QStringLiteral("Update Computer Set CustID = '', CustName = 'elsewhere', ComChkIn = ?,"
                           " ComRecSts = '1' Where ComID = '02'"),
            {toDbMoment(Now)});
        QCOMPARE(counter.statements(), 0);
        counter.relay->setMode(Relay::Forward);
        QTRY_VERIFY_WITH_TIMEOUT(!ServerLink::instance()->isDown(), Patience);
        QTest::keyClick(&dialog, Qt::Key_F2);
    };
    counter.clickStation("COM01");

    QCOMPARE(refusals, 1);
    QVERIFY(keptOpen);
    QCOMPARE(keptDiscount, QStringLiteral("5"));
    QCOMPARE(lineMeanwhile, DataMessages::linkDown());
    // Exactly one statement, carrying the discount typed before the cut, shows the refused press
    // wrote nothing.
    QCOMPARE(counter.statements(), 1);
    QCOMPARE(counter.direct->value(QStringLiteral("Select StmDiscAmt From Statement")).toString().toDouble(),
             5.0);
    QCOMPARE(counter.stationStatus(QStringLiteral("01")), QStringLiteral("0"));
    QVERIFY(!counter.stationShownOccupied("COM01"));
    // The board must pick up station 02, which was changed on the server while the link was down.
    QTRY_VERIFY_WITH_TIMEOUT(counter.stationShownOccupied("COM02"), Patience);
    QCOMPARE(counter.window->cellText(QStringLiteral("COM02"), FrmRent::ColName).trimmed(),
             QStringLiteral("elsewhere"));
    QCOMPARE(counter.line(), DataMessages::linkBack());
}

void TestServerOutage::sessionEndedAndServerRestarted_data()
{
    QTest::addColumn<bool>("restart");
    QTest::newRow("the counter's session ended") << false;
    QTest::newRow("the server restarted") << true;
}

void TestServerOutage::sessionEndedAndServerRestarted()
{
    QFETCH(bool, restart);
    Counter counter;
    counter.open();
    QSignalSpy lost(ServerLink::instance(), &ServerLink::lost);
    QSignalSpy restored(ServerLink::instance(), &ServerLink::restored);
    if (restart) {
        QVERIFY(s_cluster.run(QStringLiteral("restart")));
    } else {
        // Run over the counter's own connection, so the pid is that of the counter's session;
        // Direct then ends it.
        const int pid = SelectValue(QStringLiteral("Select pg_backend_pid()")).toInt();
        counter.direct->value(QStringLiteral("Select pg_terminate_backend(?)"), {pid});
        // The other counter's change, made while this one has no session.
        counter.direct->value(
            QStringLiteral("Update Computer Set CustID = '', CustName = 'elsewhere', ComChkIn = ?,"
                           " ComRecSts = '1' Where ComID = '02'"),
            {toDbMoment(Now)});
    }
    // Nobody touches the counter: it notices by itself, and comes back by itself.
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, Patience);
    QTRY_COMPARE_WITH_TIMEOUT(restored.count(), 1, Patience);
    QVERIFY(counter.window->isVisible());
    QVERIFY(counter.messages.errors().isEmpty());
    if (restart) {
        // The direct connection went with the restart.
        counter.direct.reset();
        counter.direct = std::make_unique<Direct>(counter.database);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(counter.stationShownOccupied("COM02"), Patience);
    }

    counter.pay = [](FrmPayCom& dialog) { QTest::keyClick(&dialog, Qt::Key_F2); };
    counter.clickStation("COM01");
    QCOMPARE(counter.statements(), 1);
    QCOMPARE(counter.stationStatus(QStringLiteral("01")), QStringLiteral("0"));
    QVERIFY(counter.messages.errors().isEmpty());
}

void TestServerOutage::silentLinkBecomesAnOutage()
{
    Counter counter;
    counter.open();
    // Baseline, since the watchdog's count of cuts carries over from earlier tests.
    const int cuts = LinkWatchdog::instance().cuts();
    counter.relay->setMode(Relay::Silent);
    // The minute tick reads the board: it waits no longer than the statement timeout.
    counter.window->timerTick();
    QCOMPARE(LinkWatchdog::instance().cuts(), cuts + 1);
    QCOMPARE(counter.line(), DataMessages::linkDown());
    QVERIFY(counter.messages.errors().isEmpty());
    counter.relay->setMode(Relay::Forward);
    QTRY_COMPARE_WITH_TIMEOUT(counter.line(), DataMessages::linkBack(), Patience);

    counter.pay = [](FrmPayCom& dialog) { QTest::keyClick(&dialog, Qt::Key_F2); };
    counter.clickStation("COM01");
    QCOMPARE(counter.statements(), 1);
}

void TestServerOutage::linkBrokenDuringCommit_data()
{
    QTest::addColumn<bool>("reachedServer");
    QTest::newRow("the COMMIT reached the server") << true;
    QTest::newRow("the COMMIT was lost on the way") << false;
}

void TestServerOutage::linkBrokenDuringCommit()
{
    QFETCH(bool, reachedServer);
    Counter counter;
    counter.open();
    int presses = 0;
    bool openAfterFirst = false;
    counter.pay = [&](FrmPayCom& dialog) {
        // Set just before the press, so only this payment's COMMIT is broken or dropped.
        counter.relay->setMode(reachedServer ? Relay::BreakAtCommit : Relay::DropCommit);
        QTest::keyClick(&dialog, Qt::Key_F2);
        ++presses;
        openAfterFirst = dialog.isVisible();
        if (openAfterFirst) {
            QTRY_VERIFY_WITH_TIMEOUT(!ServerLink::instance()->isDown(), Patience);
            QTest::keyClick(&dialog, Qt::Key_F2);
            ++presses;
        }
    };
    counter.clickStation("COM01");

    // Found paid once connected again: the counter frees the station as for any payment. Found
    // not written: refused, the dialog still open, and paid at the second press.
    QCOMPARE(openAfterFirst, !reachedServer);
    QCOMPARE(presses, reachedServer ? 1 : 2);
    QCOMPARE(counter.statements(), 1);
    // One payment row besides one statement shows the payment was neither lost nor written twice.
    QCOMPARE(counter.statements(QStringLiteral("StatementPayment")), 1);
    QCOMPARE(counter.stationStatus(QStringLiteral("01")), QStringLiteral("0"));
    QVERIFY(!counter.stationShownOccupied("COM01"));
    QCOMPARE(counter.messages.errors().count(DataMessages::commandRefused()), reachedServer ? 0 : 1);
}

QTEST_MAIN(TestServerOutage)
#include "tst_serveroutage.moc"
