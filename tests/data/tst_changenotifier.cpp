#include "store/changenotifier.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/serveraddress.h"
#include "support/testdatabase.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace Qt::Literals::StringLiterals;

// Another counter's commits reach this one as changed(); this counter's own do not, and neither
// does anything on another channel.
class TestChangeNotifier : public QObject
{
    Q_OBJECT
private slots:
    void hearsOtherCountersOnTheServer();
    void hearsAtOnceAfterItsOwnStatement_data();
    void hearsAtOnceAfterItsOwnStatement();
};

namespace {

// A connection of its own to the test server's maintenance database.
QSqlDatabase serverConnection(const QString& name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setConnectOptions(ServerAddress::connectOptions(TestDatabase::serverAddress()).value_or(QString()));
    if (!db.open())
        qWarning("%s", qPrintable(db.lastError().text()));
    return db;
}

bool run(QSqlDatabase db, const QString& sql)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    qWarning("%s", qPrintable(query.lastError().text()));
    return false;
}

// What a listener last did on its own connection before it waits.
enum class LastStatement { KeptValue, KeptRow, KeptChange, Unprepared, RecordsetLeftEarly };

// A program that listens on a connection of its own (the station service, another counter's board):
// it opens the connection, runs one statement of its own, then only waits in its event loop.
class Listener : public QObject
{
    Q_OBJECT
public:
    explicit Listener(const QString& database) : m_database(database) {}

    std::atomic<int> heard = 0;

public slots:
    void open()
    {
        m_db = OpenConnection(m_database, QStringLiteral("listener"));
        m_notifier = std::make_unique<ChangeNotifier>(m_db->database());
        connect(m_notifier.get(), &ChangeNotifier::changed, this, [this] { ++heard; });
    }
    bool listening() const { return m_notifier && m_notifier->isListening(); }
    void run(LastStatement last)
    {
        switch (last) {
        case LastStatement::KeptValue:
            m_db->selectValue(QStringLiteral("Select Count(*) From Computer Where ComID > ?"), {u"00"_s});
            break;
        case LastStatement::KeptRow:
            m_db->selectRow(QStringLiteral("Select ComID, ComRecSts From Computer Where ComID = ?"),
                            {u"01"_s});
            break;
        case LastStatement::KeptChange:
            m_db->execute(QStringLiteral("Update Computer Set ComRecSts = ComRecSts Where ComID = ?"),
                          {u"99"_s});
            break;
        case LastStatement::Unprepared:
            m_db->selectValue(QStringLiteral("Select Count(*) From Computer"));
            break;
        case LastStatement::RecordsetLeftEarly: {
            QSqlQuery rows =
                m_db->openRecordset(QStringLiteral("Select ComID From Computer Where ComID <= ?"), {u"03"_s});
            rows.next();
            break;
        }
        }
    }
    void close()
    {
        m_notifier.reset();
        m_db.reset();
    }

private:
    QString m_database;
    std::unique_ptr<Connection> m_db;
    std::unique_ptr<ChangeNotifier> m_notifier;
};

} // namespace

Q_DECLARE_METATYPE(LastStatement)

void TestChangeNotifier::hearsAtOnceAfterItsOwnStatement_data()
{
    QTest::addColumn<LastStatement>("last");
    QTest::addColumn<bool>("ownThread");
    const QList<std::pair<const char*, LastStatement>> statements = {
        {"a kept value", LastStatement::KeptValue},
        {"a kept row", LastStatement::KeptRow},
        {"a kept change", LastStatement::KeptChange},
        {"a statement without values", LastStatement::Unprepared},
        {"rows left unread", LastStatement::RecordsetLeftEarly},
    };
    for (const auto& [name, last] : statements) {
        QTest::addRow("%s, the counter's thread", name) << last << false;
        QTest::addRow("%s, a thread of its own", name) << last << true;
    }
}

// A listener that read or wrote something of its own and then waits hears another counter's
// commit while it waits, not only at its own next statement (which may be a minute away).
void TestChangeNotifier::hearsAtOnceAfterItsOwnStatement()
{
    if (!TestDatabase::onServer())
        QSKIP("notifications are sent only on a server");
    QFETCH(LastStatement, last);
    QFETCH(bool, ownThread);
    TestDatabase database;
    Listener listener(database.path());
    QThread thread;
    if (ownThread) {
        listener.moveToThread(&thread);
        thread.start();
    }
    const auto call = [&](auto&& what) {
        QMetaObject::invokeMethod(&listener, what,
                                  ownThread ? Qt::BlockingQueuedConnection : Qt::DirectConnection);
    };
    // Closed in its own thread, also when a check fails.
    const auto closed = qScopeGuard([&] {
        call([&] { listener.close(); });
        thread.quit();
        thread.wait();
    });
    call([&] { listener.open(); });
    bool listening = false;
    call([&] { listening = listener.listening(); });
    QVERIFY(listening);

    for (int change = 1; change <= 3; ++change) {
        call([&] { listener.run(last); });
        ChangeNotifier::Notify(CounterConnection());
        QTRY_COMPARE(listener.heard.load(), change);
    }
}

void TestChangeNotifier::hearsOtherCountersOnTheServer()
{
    if (!TestDatabase::onServer())
        QSKIP("notifications are sent only on a server");
    {
        QSqlDatabase ours = serverConnection(QStringLiteral("ours"));
        QSqlDatabase theirs = serverConnection(QStringLiteral("theirs"));
        QVERIFY(ours.isOpen() && theirs.isOpen());
        ChangeNotifier notifier(ours);
        QVERIFY(notifier.isListening());
        QSignalSpy changed(&notifier, &ChangeNotifier::changed);

        // Sent inside the other counter's transaction: heard once it commits.
        QVERIFY(run(theirs, QStringLiteral("BEGIN")));
        QVERIFY(run(theirs, QStringLiteral("Select pg_notify('brimvale_changes', '')")));
        QTest::qWait(200);
        QCOMPARE(changed.count(), 0);
        QVERIFY(run(theirs, QStringLiteral("COMMIT")));
        QTRY_COMPARE(changed.count(), 1);

        // Our own change, and one on another channel, are not another counter's; the next one is.
        QVERIFY(run(ours, QStringLiteral("Select pg_notify('brimvale_changes', '')")));
        QVERIFY(run(theirs, QStringLiteral("Select pg_notify('elsewhere', '')")));
        QVERIFY(run(theirs, QStringLiteral("Select pg_notify('brimvale_changes', '')")));
        QTRY_COMPARE(changed.count(), 2);
        QTest::qWait(200);
        QCOMPARE(changed.count(), 2);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ours"));
    QSqlDatabase::removeDatabase(QStringLiteral("theirs"));
}

QTEST_GUILESS_MAIN(TestChangeNotifier)
#include "tst_changenotifier.moc"
