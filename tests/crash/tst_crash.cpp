#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

// Power cuts in the middle of the counter's commands, played with SIGKILL: a worker process runs
// check-ins, payments, cancellations, moves and settings saves on a small shop's database and is
// killed at a random moment, again and again on the same file. After every kill the file must be
// sound and every command either wholly there or wholly absent.
class TestCrash : public QObject
{
    Q_OBJECT
private slots:
    void killedAtRandomMomentsLosesNothing();
    void killedCopyLeavesNoFalseCopy();
};

namespace {

const int Kills = 60;

quint32 seedForThisRun()
{
    const QByteArray given = qgetenv("BRIMVALE_CRASH_SEED");
    const quint32 seed = given.isEmpty() ? QRandomGenerator::global()->generate() : given.toUInt();
    qInfo("crash test seed %u (replay with BRIMVALE_CRASH_SEED=%u)", seed, seed);
    return seed;
}

void makeShop(const QString& path)
{
    Schema::createDeliveredDatabase(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral(
                "Insert Into CafeSetup (CafeName, CafeAddress, CafeRentRate, CafeMinRentAmt,"
                " CafeComNum, CafeIsUse, CafeRecSts) Values ('ร้าน', 'ที่อยู่', 20, 5, 10, '0', '1')"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
}

// Starts the worker and kills it after a random moment of work.
bool runAndKill(QRandomGenerator& random, const QStringList& arguments, unsigned maxMicroseconds)
{
    QProcess worker;
    worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    worker.start(QStringLiteral(BRIMVALE_CRASH_WORKER), arguments);
    if (!worker.waitForReadyRead(30000) || !worker.readLine().startsWith("go"))
        return false;
    QThread::usleep(random.bounded(1000u, maxMicroseconds));
    ::kill(pid_t(worker.processId()), SIGKILL);
    // A worker that stopped by itself before the kill failed a command.
    return worker.waitForFinished(30000) && worker.exitStatus() == QProcess::CrashExit;
}

// Problems found in the file after a kill; empty when there are none.
QStringList checkShop(const QString& path, const QSet<QString>& checkedIn)
{
    QStringList problems;
    const QString name = QStringLiteral("crash-check");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            return {db.lastError().text()};
        QSqlQuery query(db);
        auto rows = [&](const QString& sql) {
            QStringList found;
            if (!query.exec(sql)) {
                problems << query.lastError().text();
                return found;
            }
            while (query.next())
                found << query.value(0).toString();
            return found;
        };
        const QStringList integrity = rows(QStringLiteral("PRAGMA integrity_check"));
        if (integrity != QStringList{QStringLiteral("ok")})
            problems << QStringLiteral("integrity_check: ") + integrity.join(QLatin1Char(' '));
        for (const QString& table : {QStringLiteral("Statement"), QStringLiteral("StatementDelete")}) {
            // Numbers of each year: 1 to the count, each once.
            problems << rows(
                QStringLiteral("Select '%1 ' || y || ': ' || n || ' rows, largest ' || top From"
                               " (Select substr(StmID, 1, 4) As y, count(*) As n, count(Distinct StmID) As d,"
                               "  max(cast(substr(StmID, 5) As Integer)) As top From %1 Group By y)"
                               " Where n <> top Or d <> n")
                    .arg(table));
        }
        problems << rows(
            QStringLiteral("Select 'paid and still occupied: ' || c.ComID From Computer c Join Statement s"
                           " On s.StmComID = c.ComID And s.StmTimeIn = c.ComChkIn And s.StmCustID = c.CustID"
                           " Where c.ComRecSts = '1'"));
        problems << rows(
            QStringLiteral("Select 'on two stations: ' || CustID From Computer Where ComRecSts = '1'"
                           " Group By CustID Having count(*) > 1"));
        problems << rows(
            QStringLiteral("Select 'occupied above the count: ' || ComID From Computer Where ComRecSts = '1'"
                           " And ComID > (Select printf('%02d', CafeComNum) From CafeSetup)"));
        // Every committed check-in is still running, paid once or cancelled once.
        QSet<QString> seen;
        const QStringList places =
            rows(QStringLiteral("Select CustID From Computer Where ComRecSts = '1' And CustID Like 'R%'"
                                " Union All Select StmCustID From Statement"
                                " Union All Select StmCustID From StatementDelete"));
        for (const QString& custId : places) {
            if (seen.contains(custId))
                problems << QStringLiteral("recorded twice: ") + custId;
            seen.insert(custId);
        }
        for (const QString& custId : checkedIn) {
            if (!seen.contains(custId))
                problems << QStringLiteral("rental lost: ") + custId;
        }
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problems;
}

QSet<QString> readLog(const QString& path)
{
    QFile file(path);
    QSet<QString> ids;
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    // A line is complete only with its newline.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        ids.insert(QString::fromLatin1(lines.at(i)));
    return ids;
}

} // namespace

void TestCrash::killedAtRandomMomentsLosesNothing()
{
    const quint32 seed = seedForThisRun();
    QRandomGenerator random(seed);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Brimvale.db"));
    const QString log = dir.filePath(QStringLiteral("checked-in.log"));
    makeShop(path);

    for (int kill = 0; kill < Kills; ++kill) {
        QVERIFY2(runAndKill(random, {path, log, QString::number(random.generate()), QString::number(kill)},
                            150000),
                 qPrintable(QStringLiteral("the worker did not run until killed (seed %1)").arg(seed)));
        const QStringList problems = checkShop(path, readLog(log));
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("after kill %1 (seed %2): %3")
                                                    .arg(kill)
                                                    .arg(seed)
                                                    .arg(problems.join(QStringLiteral("; ")))));
    }
    // The loop did real work between the kills.
    qInfo("%lld check-ins committed between the kills", qlonglong(readLog(log).size()));
    QVERIFY(readLog(log).size() >= Kills / 4);
}

void TestCrash::killedCopyLeavesNoFalseCopy()
{
    const quint32 seed = seedForThisRun();
    QRandomGenerator random(seed);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Brimvale.db"));
    makeShop(path);
    for (int kill = 0; kill < 10; ++kill)
        QVERIFY(runAndKill(
            random,
            {path, dir.filePath(QStringLiteral("unused.log")), QStringLiteral("0"), QStringLiteral("copy")},
            200000));

    // Whatever carries a copy's name is a whole, sound copy.
    const QStringList copies =
        QDir(dir.path()).entryList({QStringLiteral("Brimvale-before-reset-*.db")}, QDir::Files);
    QVERIFY(!copies.isEmpty());
    for (const QString& copy : copies) {
        const QString name = QStringLiteral("copy-check");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(dir.filePath(copy));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY2(query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next(), qPrintable(copy));
            QCOMPARE(query.value(0).toString(), QStringLiteral("ok"));
            QVERIFY2(query.exec(QStringLiteral("Select count(*) From Computer")) && query.next(),
                     qPrintable(copy));
            QCOMPARE(query.value(0).toInt(), 54);
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
