#include "store/changenotifier.h"
#include "store/serveraddress.h"
#include "support/testdatabase.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// Another counter's commits reach this one as changed(); this counter's own do not, and neither
// does anything on another channel.
class TestChangeNotifier : public QObject
{
    Q_OBJECT
private slots:
    void hearsOtherCountersOnTheServer();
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

} // namespace

void TestChangeNotifier::hearsOtherCountersOnTheServer()
{
    if (qEnvironmentVariableIsEmpty("BRIMVALE_TEST_POSTGRES"))
        QSKIP("BRIMVALE_TEST_POSTGRES is not set");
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
