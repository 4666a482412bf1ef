/*
 * Runs four worker processes at once against one shop database, first on a SQLite file and then on
 * a PostgreSQL server, and checks the stored books against what the workers said they wrote. Each
 * test creates the schema and the single settings row, then calls runCounters, which starts every
 * worker before waiting for any and parses their standard output into Reports. checkBooks then
 * reads Statement, StatementDelete and the still-running Computer rows on a fresh connection and
 * returns a list of faults. withConnection gives the set-up and the check each a short-lived named
 * connection, so the test holds no connection of its own while the workers run.
 */
#include "base/money.h"
#include "store/schema.h"

#include "store/schemapostgres.h"
#include "store/serveraddress.h"
#include "support/testdatabase.h"

#include <QDate>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

// Four counters on one shop at once, each a process of its own: check-ins racing for the same few
// stations, payments, cancellations and moves. Afterwards the books must hold exactly what the
// counters say they wrote: numbers without gaps or doubles, no rental lost, doubled, or both paid
// and still running, and the money to the satang.
class TestCounters : public QObject
{
    Q_OBJECT
private slots:
    void fourCountersOnAFile();
    void fourCountersOnAServer();
};

namespace {

// Number of worker processes; checkBooks expects Counters * PaymentsEach payment lines in all, for
// example 4 * 500 = 2000.
constexpr int Counters = 4;
#if defined(__SANITIZE_ADDRESS__)
constexpr int PaymentsEach = 150; // the sanitised build is several times slower
#else
constexpr int PaymentsEach = 500;
#endif

// Takes the seed from the environment when it is set and draws a random one otherwise; it is
// logged either way so a failing run can be repeated. A value that is not a number gives 0 through
// toUInt.
quint32 seedForThisRun()
{
    const QByteArray given = qgetenv("BRIMVALE_COUNTERS_SEED");
    const quint32 seed = given.isEmpty() ? QRandomGenerator::global()->generate() : given.toUInt();
    qInfo("counters test seed %u (replay with BRIMVALE_COUNTERS_SEED=%u)", seed, seed);
    return seed;
}

// What one kind of statement the counters reported: number -> customer and amount.
struct Written
{
    // Keyed by statement number, so a repeated number overwrites the earlier entry while reported
    // and total still count both lines.
    QHash<QString, std::pair<QString, Money>> rows;
    int reported = 0;
    Money total;
};

struct Reports
{
    // Customer codes from the "I <code>" lines, one per rental checked in.
    QSet<QString> checkIns;
    Written paid;
    Written cancelled;
};

// Runs the counters on `database` and gathers what they report writing; `failed` when one of them
// stopped on an error.
Reports runCounters(const QString& database, quint32 seed, bool& failed)
{
    Reports reports;
    std::vector<std::unique_ptr<QProcess>> workers;
    // Each worker receives the database, its own seed (seed + i, so seed 100 gives 100 to 103),
    // the payment count and a counter name K1 to K4. All are started before any is waited for, so
    // they run concurrently.
    for (int i = 0; i < Counters; ++i) {
        auto worker = std::make_unique<QProcess>();
        // Error output goes straight through to the test's own stderr, which keeps stdout free for
        // the report lines parsed below.
        worker->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        worker->start(QStringLiteral(BRIMVALE_COUNTER_WORKER),
                      {database, QString::number(seed + quint32(i)), QString::number(PaymentsEach),
                       QStringLiteral("K%1").arg(i + 1)});
        workers.push_back(std::move(worker));
    }
    failed = false;
    for (const auto& worker : workers) {
        // Workers are waited for in start order, each for at most 300000 ms (five minutes).
        const bool finished = worker->waitForFinished(300000);
        // Any one worker that times out, crashes or exits non-zero marks the run failed, but its
        // output is still parsed.
        failed = failed || !finished || worker->exitStatus() != QProcess::NormalExit || worker->exitCode() != 0;
        // A line holds either "I <customer>" for a check-in or "<kind> <number> <customer>
        // <units>" for a statement. Lines of any other shape are ignored, including the empty
        // piece after the final newline.
        for (const QByteArray& line : worker->readAllStandardOutput().split('\n')) {
            const QStringList parts = QString::fromUtf8(line).split(QLatin1Char(' '));
            if (parts.size() == 2 && parts.at(0) == QLatin1String("I")) {
                reports.checkIns.insert(parts.at(1));
            } else if (parts.size() == 4) {
                // Any four-field line whose kind is not "P" is counted as a cancellation.
                Written& written = parts.at(0) == QLatin1String("P") ? reports.paid : reports.cancelled;
                const Money amount = Money::fromUnits(parts.at(3).toLongLong());
                // A number handed out twice shows as a reported row missing from the books.
                written.rows.insert(parts.at(1), {parts.at(2), amount});
                written.total += amount;
                ++written.reported;
            }
        }
    }
    return reports;
}

// The faults found in the books against what the counters reported; empty when there are none.
QStringList checkBooks(QSqlDatabase db, const Reports& reports)
{
    QStringList faults;
    // Statement numbers must be the current year followed by a seven-digit sequence, so the third
    // row of the year is expected as the year then 0000003.
    const QString year = QString::number(QDate::currentDate().year());
    // Shared by both tables and the running stations, so a customer found in two of them ends up
    // with a count of 2.
    QHash<QString, int> seen; // customer code -> places it is found
    auto checkTable = [&](const QString& table, const QString& amountColumn, const Written& written) {
        QSqlQuery rows(db);
        if (!rows.exec(QStringLiteral("Select StmID, StmCustID, ") + amountColumn + QStringLiteral(" From ") + table +
                       QStringLiteral(" Order By StmID"))) {
            faults << rows.lastError().text();
            return;
        }
        // expected is the position of the row in StmID order, so the n-th row must carry sequence
        // n. With rows 1, 2 and 4, the third row is reported as 4 where 3 belongs.
        int expected = 0;
        Money total;
        while (rows.next()) {
            const QString stmId = rows.value(0).toString();
            const QString custId = rows.value(1).toString();
            const Money amount = Money::fromVariant(rows.value(2));
            ++expected;
            const QString wanted = year + QStringLiteral("%1").arg(expected, 7, 10, QLatin1Char('0'));
            if (stmId != wanted)
                faults << QStringLiteral("%1: %2 where %3 belongs").arg(table, stmId, wanted);
            const auto reported = written.rows.constFind(stmId);
            if (reported == written.rows.cend())
                faults << QStringLiteral("%1: %2 written by no counter").arg(table, stmId);
            else if (reported->first != custId || reported->second != amount)
                faults << QStringLiteral("%1: %2 is not what its counter wrote").arg(table, stmId);
            total += amount;
            ++seen[custId];
        }
        // Catches rows that no worker reported and reports that were never stored, even when the
        // individual numbers happen to match.
        if (expected != written.reported)
            faults << QStringLiteral("%1: %2 rows, %3 reported").arg(table).arg(expected).arg(written.reported);
        if (total != written.total)
            faults << QStringLiteral("%1: total %2, reported %3").arg(table).arg(total.units()).arg(written.total.units());
    };
    // Paid rows are compared on their net amount and cancelled rows on StmAmt.
    checkTable(QStringLiteral("Statement"), QStringLiteral("StmNetAmt"), reports.paid);
    checkTable(QStringLiteral("StatementDelete"), QStringLiteral("StmAmt"), reports.cancelled);

    QSqlQuery running(db);
    // Stations whose record status is '1' count as rentals still running.
    if (!running.exec(QStringLiteral("Select CustID From Computer Where ComRecSts = '1'")))
        faults << running.lastError().text();
    while (running.next())
        ++seen[running.value(0).toString()];
    // Every rental checked in is in exactly one place: still running, paid or cancelled.
    for (const QString& custId : reports.checkIns) {
        // value() gives 0 for a customer never seen, so a lost rental shows up as "found in 0
        // places".
        const int places = seen.value(custId);
        if (places != 1)
            faults << QStringLiteral("rental %1 found in %2 places").arg(custId).arg(places);
    }
    // The reverse check: any customer in the books that no worker reported checking in.
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        if (!reports.checkIns.contains(it.key()))
            faults << QStringLiteral("rental %1 was never checked in").arg(it.key());
    }
    if (reports.paid.reported != Counters * PaymentsEach)
        faults << QStringLiteral("%1 payments reported").arg(reports.paid.reported);
    return faults;
}

// The single CafeSetup row inserted into each fresh shop before the workers start; on the server
// the table is emptied first.
const QString Settings = QStringLiteral("Insert Into CafeSetup (CafeName, CafeAddress, CafeRentRate, CafeMinRentAmt,"
                                        " CafeComNum, CafeIsUse, CafeRecSts) Values ('ร้าน', 'ที่อยู่', 20, 5, 8, '0', '1')");

// Runs `check` on a connection of its own that is gone again afterwards.
void withConnection(const std::function<void(QSqlDatabase&)>& setUp, const std::function<void(QSqlDatabase&)>& check)
{
    // The same connection name is used every time. The handle lives in the inner block so it is
    // destroyed before removeDatabase, which would otherwise find the connection still in use.
    const QString name = QStringLiteral("counters-check");
    {
        // A null setUp selects SQLite, and the check itself sets the file and opens it. A given
        // setUp selects the PostgreSQL driver and opens the connection itself.
        QSqlDatabase db = QSqlDatabase::addDatabase(setUp ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
        if (setUp)
            setUp(db);
        check(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

void TestCounters::fourCountersOnAFile()
{
    const quint32 seed = seedForThisRun();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Brimvale.db"));
    Schema::createDeliveredDatabase(path);
    withConnection(nullptr, [&](QSqlDatabase& db) {
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY2(query.exec(Settings), qPrintable(query.lastError().text()));
    });

    // A QVERIFY inside the lambda only leaves the lambda, so the test has to stop here on its own.
    if (QTest::currentTestFailed())
        return;
    bool failed = false;
    const Reports reports = runCounters(path, seed, failed);
    QVERIFY(!failed);
    // The books are read on a new connection opened only after every worker has finished.
    withConnection(nullptr, [&](QSqlDatabase& db) {
        db.setDatabaseName(path);
        QVERIFY(db.open());
        const QStringList faults = checkBooks(db, reports);
        QVERIFY2(faults.isEmpty(), qPrintable(QString::number(faults.size()) + QStringLiteral(" faults, the first: ") +
                                              faults.mid(0, 10).join(QStringLiteral("; "))));
    });
}

void TestCounters::fourCountersOnAServer()
{
    if (TestDatabase::serverAddress().isEmpty())
        QSKIP("BRIMVALE_TEST_POSTGRES is not set");
    const quint32 seed = seedForThisRun();
    // The process id in the name keeps concurrent runs on the same server apart.
    const QString database = QStringLiteral("brimvale_counters_%1").arg(QCoreApplication::applicationPid());
    const QString shop = TestDatabase::serverDatabase(database);
    // Builds a set-up callback for withConnection. A connection that does not open is fatal and
    // ends the whole test process. Missing connect options become an empty string.
    auto connectTo = [](const QString& target) {
        return [target](QSqlDatabase& db) {
            db.setConnectOptions(ServerAddress::connectOptions(target).value_or(QString()));
            if (!db.open())
                qFatal("server: %s", qPrintable(db.lastError().text()));
        };
    };
    QString problem;
    QVERIFY2(TestDatabase::onMaintenance(QStringLiteral("CREATE DATABASE ") + database, &problem), qPrintable(problem));
    withConnection(connectTo(shop), [&](QSqlDatabase& db) {
        // SchemaPostgres::create reports failure by throwing, which is turned into a test failure
        // here.
        try {
            SchemaPostgres::create(db);
        } catch (const std::exception& error) {
            QFAIL(error.what());
        }
        QSqlQuery query(db);
        QVERIFY2(query.exec(QStringLiteral("Delete From CafeSetup")), qPrintable(query.lastError().text()));
        QVERIFY2(query.exec(Settings), qPrintable(query.lastError().text()));
    });
    if (QTest::currentTestFailed())
        return;

    bool failed = false;
    const Reports reports = runCounters(shop, seed, failed);
    QStringList faults;
    // The books are read and the database dropped before anything is verified, so a failing run
    // still removes its database. WITH (FORCE) drops it even while connections to it remain.
    withConnection(connectTo(shop), [&](QSqlDatabase& db) { faults = checkBooks(db, reports); });
    TestDatabase::onMaintenance(QStringLiteral("DROP DATABASE ") + database + QStringLiteral(" WITH (FORCE)"));
    QVERIFY(!failed);
    QVERIFY2(faults.isEmpty(), qPrintable(QString::number(faults.size()) + QStringLiteral(" faults, the first: ") +
                                          faults.mid(0, 10).join(QStringLiteral("; "))));
}

// Runs without a GUI application, since only processes and databases are involved.
QTEST_GUILESS_MAIN(TestCounters)
#include "tst_counters.moc"
