#include "base/money.h"
#include "store/database.h"
#include "support/testdatabase.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QThread>

#include <array>
#include <csignal>
#include <memory>
#include <vector>

// Power cuts in the middle of the counter's commands, played with SIGKILL: worker processes run
// check-ins, payments, cancellations, moves and settings saves on a small shop's database and are
// killed at random moments, again and again on the same books. After every kill the books must be
// sound, every command either wholly there or wholly absent, and every payment there with the
// amounts it was charged. On a file one counter works; on a server two counters work at once.
class TestCrash : public QObject
{
    Q_OBJECT
private slots:
    void killedAtRandomMomentsLosesNothing();
    void killedCopyLeavesNoFalseCopy();
};

namespace {

quint32 seedForThisRun()
{
    const QByteArray given = qgetenv("BRIMVALE_CRASH_SEED");
    const quint32 seed = given.isEmpty() ? QRandomGenerator::global()->generate() : given.toUInt();
    qInfo("crash test seed %u (replay with BRIMVALE_CRASH_SEED=%u)", seed, seed);
    return seed;
}

// Starts one worker per argument list and kills each after a random moment of work; false when
// one did not start or stopped by itself before its kill (it failed a command).
bool runAndKill(QRandomGenerator& random, const QList<QStringList>& argumentLists, unsigned maxMicroseconds)
{
    std::vector<std::unique_ptr<QProcess>> workers;
    for (const QStringList& arguments : argumentLists) {
        workers.push_back(std::make_unique<QProcess>());
        workers.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        workers.back()->start(QStringLiteral(BRIMVALE_CRASH_WORKER), arguments);
    }
    for (const auto& worker : workers) {
        if (!worker->waitForReadyRead(30000) || !worker->readLine().startsWith("go"))
            return false;
    }
    for (const auto& worker : workers) {
        QThread::usleep(random.bounded(1000u, maxMicroseconds));
        ::kill(pid_t(worker->processId()), SIGKILL);
    }
    for (const auto& worker : workers) {
        if (!worker->waitForFinished(30000) || worker->exitStatus() != QProcess::CrashExit)
            return false;
    }
    return true;
}

// A payment as a worker charged it; no statement number when it was refused.
struct Payment {
    QString custId;
    QString comId;
    Money rent;
    Money discount;
    Money net;
    QString method;
    QString stmId;
    bool logged = true; // false: its worker was killed before its outcome, read here from the books
};

// What the workers' logs say was done.
struct Ledger {
    QSet<QString> checkedIn;
    QList<Payment> paid;
    // The last payment of a killed worker that had not logged its outcome, with its log.
    QList<std::pair<Payment, QString>> unsettled;
    QStringList problems;
};

void readLog(const QString& path, Ledger& ledger)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return;
    QByteArray text = file.readAll();
    // A line cut short by the kill is dropped: a payment starts only once its whole line is on disk.
    if (!text.isEmpty() && !text.endsWith('\n')) {
        text.truncate(text.lastIndexOf('\n') + 1);
        file.resize(text.size());
    }
    std::optional<Payment> pending;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        const QStringList words = QString::fromLatin1(line).split(QLatin1Char(' '));
        const QString& word = words.first();
        if (pending && (word == QLatin1String("paid") || word == QLatin1String("refused")) &&
            words.value(1) == pending->custId) {
            pending->stmId = words.value(2);
            if (!pending->stmId.isEmpty())
                ledger.paid << *pending;
            pending.reset();
            continue;
        }
        if (pending)
            ledger.problems << QStringLiteral("a payment of %1 without an outcome in the middle of %2")
                                   .arg(pending->custId, path);
        pending.reset();
        if (word == QLatin1String("in") && words.size() == 2) {
            ledger.checkedIn.insert(words.at(1));
        } else if (word == QLatin1String("pay") && words.size() == 7) {
            pending = Payment{words.at(1),
                              words.at(2),
                              Money::fromUnits(words.at(3).toLongLong()),
                              Money::fromUnits(words.at(4).toLongLong()),
                              Money::fromUnits(words.at(5).toLongLong()),
                              words.at(6),
                              QString()};
        } else {
            ledger.problems << QStringLiteral("unreadable log line: ") + QString::fromLatin1(line);
        }
    }
    if (pending)
        ledger.unsettled << std::pair(*pending, path);
}

void appendLine(const QString& path, const QString& line)
{
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(line.toLatin1() + '\n');
}

// How the payments a kill left without an outcome turned out.
struct Settled {
    int committed = 0;
    int absent = 0;
};

// Amounts in the sum tables are whole ten-thousandths of a baht.
QString units(const QString& amount)
{
    return QStringLiteral("Cast(round(%1 * 10000) As BigInt)").arg(amount);
}

// Problems found in the books after a kill; empty when there are none. Settles the payments whose
// outcome the kill left unknown: each is there, or not at all, and is logged as it turned out.
QStringList checkShop(const QString& address, const QStringList& logs, Settled& settled)
{
    QStringList problems;
    const QString name = QStringLiteral("crash-check");
    try {
        QSqlDatabase db = OpenSideConnection(address, name, false);
        QSqlQuery query(db);
        auto rows = [&](const QString& sql, const QVariantList& values = {}) {
            QList<QSqlRecord> found;
            query.prepare(sql);
            for (const QVariant& value : values)
                query.addBindValue(value);
            if (!query.exec()) {
                problems << query.lastError().text();
                return found;
            }
            while (query.next())
                found << query.record();
            return found;
        };
        auto texts = [&](const QString& sql) {
            QStringList found;
            for (const QSqlRecord& row : rows(sql))
                found << row.value(0).toString();
            return found;
        };
        if (TestDatabase::onServer()) {
            // A killed counter's server process may still be finishing its last statement, a
            // COMMIT among them: the books are final only once it has gone.
            QDeadlineTimer deadline(30000);
            while (!texts(QStringLiteral("Select pid From pg_stat_activity Where datname = current_database()"
                                         " And backend_type = 'client backend' And pid <> pg_backend_pid()"))
                        .isEmpty()) {
                if (deadline.hasExpired())
                    throw DatabaseError(QStringLiteral("a killed counter's server process is still at work"));
                QThread::msleep(50);
            }
        } else {
            const QStringList integrity = texts(QStringLiteral("PRAGMA integrity_check"));
            if (integrity != QStringList{QStringLiteral("ok")})
                problems << QStringLiteral("integrity_check: ") + integrity.join(QLatin1Char(' '));
        }

        Ledger ledger;
        for (const QString& log : logs)
            readLog(log, ledger);
        problems << ledger.problems;
        QSet<QString> claimed;
        for (const Payment& payment : std::as_const(ledger.paid))
            claimed.insert(payment.stmId);
        for (auto [payment, log] : std::as_const(ledger.unsettled)) {
            // Two counters may both have been paying the same rental when they were killed: the one
            // written is the one whose amounts it holds.
            for (const QSqlRecord& row : rows(QStringLiteral("Select s.StmID, s.StmDiscAmt, p.PayMethod From Statement s"
                                                             " Left Join StatementPayment p On p.StmID = s.StmID"
                                                             " Where s.StmCustID = ?"),
                                              {payment.custId})) {
                const QString method = row.value(2).isNull() ? QStringLiteral("C") : row.value(2).toString();
                if (!claimed.contains(row.value(0).toString()) &&
                    Money::fromVariant(row.value(1)) == payment.discount && method == payment.method)
                    payment.stmId = row.value(0).toString();
            }
            appendLine(log, payment.stmId.isEmpty()
                                ? QStringLiteral("refused ") + payment.custId
                                : QStringLiteral("paid %1 %2").arg(payment.custId, payment.stmId));
            payment.logged = false;
            if (!payment.stmId.isEmpty()) {
                claimed.insert(payment.stmId);
                ledger.paid << payment;
            }
            ++(payment.stmId.isEmpty() ? settled.absent : settled.committed);
        }

        for (const QString& table : {QStringLiteral("Statement"), QStringLiteral("StatementDelete")}) {
            // Numbers of each year: 1 to the count, each once.
            problems << texts(
                QStringLiteral("Select '%1 ' || y || ': ' || n || ' rows, largest ' || top From"
                               " (Select substr(StmID, 1, 4) As y, count(*) As n, count(Distinct StmID) As d,"
                               "  max(cast(substr(StmID, 5) As Integer)) As top From %1 Group By y) As years"
                               " Where n <> top Or d <> n")
                    .arg(table));
        }
        problems << texts(
            QStringLiteral("Select 'paid and still occupied: ' || c.ComID From Computer c Join Statement s"
                           " On s.StmComID = c.ComID And s.StmTimeIn = c.ComChkIn And s.StmCustID = c.CustID"
                           " Where c.ComRecSts = '1'"));
        problems << texts(
            QStringLiteral("Select 'on two stations: ' || CustID From Computer Where ComRecSts = '1'"
                           " Group By CustID Having count(*) > 1"));
        problems << texts(
            QStringLiteral("Select 'occupied above the count: ' || ComID From Computer Where ComRecSts = '1'"
                           " And Cast(ComID As Integer) > (Select CafeComNum From CafeSetup)"));
        // Every committed check-in is still running, paid once or cancelled once.
        QSet<QString> seen;
        const QStringList places =
            texts(QStringLiteral("Select CustID From Computer Where ComRecSts = '1' And CustID Like 'R%'"
                                 " Union All Select StmCustID From Statement"
                                 " Union All Select StmCustID From StatementDelete"));
        for (const QString& custId : places) {
            if (seen.contains(custId))
                problems << QStringLiteral("recorded twice: ") + custId;
            seen.insert(custId);
        }
        for (const QString& custId : std::as_const(ledger.checkedIn)) {
            if (!seen.contains(custId))
                problems << QStringLiteral("rental lost: ") + custId;
        }

        // Every paid rental as it was charged and how it was paid; nothing paid that nobody paid.
        QHash<QString, QSqlRecord> statements;
        for (const QSqlRecord& row : rows(QStringLiteral(
                 "Select s.StmID, s.StmCustID, s.StmComID, s.StmAmt, s.StmDiscAmt, s.StmNetAmt, p.PayMethod"
                 " From Statement s Left Join StatementPayment p On p.StmID = s.StmID")))
            statements.insert(row.value(0).toString(), row);
        for (const Payment& payment : std::as_const(ledger.paid)) {
            const QSqlRecord row = statements.take(payment.stmId);
            const QString method = row.value(6).isNull() ? QStringLiteral("C") : row.value(6).toString();
            const Payment stored{row.value(1).toString(),
                                 row.value(2).toString(),
                                 Money::fromVariant(row.value(3)),
                                 Money::fromVariant(row.value(4)),
                                 Money::fromVariant(row.value(5)),
                                 method,
                                 payment.stmId};
            if (row.isEmpty())
                problems << QStringLiteral("payment of %1 lost: %2").arg(payment.custId, payment.stmId);
            else if (stored.custId != payment.custId || stored.comId != payment.comId ||
                     stored.rent != payment.rent || stored.discount != payment.discount ||
                     stored.net != payment.net || stored.method != payment.method)
                problems << QStringLiteral(
                                "%1 of %2 on %3 stored as %4 - %5 = %6 %7, charged %8 - %9 = %10 %11%12")
                                .arg(payment.stmId, stored.custId, stored.comId, stored.rent.toPlainString(),
                                     stored.discount.toPlainString(), stored.net.toPlainString(),
                                     stored.method, payment.rent.toPlainString(),
                                     payment.discount.toPlainString())
                                .arg(payment.net.toPlainString(), payment.method,
                                     payment.logged ? QString() : QStringLiteral(" (outcome not logged)"));
        }
        for (const QString& stmId : statements.keys())
            problems << QStringLiteral("paid without a payment: ") + stmId;
        problems << texts(
            QStringLiteral("Select 'payment method without a rental: ' || StmID From StatementPayment"
                           " Where StmID Not In (Select StmID From Statement)"));

        // The sums beside the statements are the sums over them.
        const QList<std::array<QString, 3>> sums = {
            {QStringLiteral("day"),
             QStringLiteral(
                 "Select StmDate, Count(*), Max(StmTimeOut), Sum(%1), Sum(%2), Sum(%3) From Statement"
                 " Group By StmDate")
                 .arg(units(QStringLiteral("StmAmt")), units(QStringLiteral("StmDiscAmt")),
                      units(QStringLiteral("StmNetAmt"))),
             QStringLiteral(
                 "Select StmDate, StmCount, MaxOfStmTimeOut, SumOfStmAmt, SumOfStmDiscAmt, SumOfStmNetAmt"
                 " From StatementDay")},
            {QStringLiteral("hour"),
             QStringLiteral("Select StmDate, Cast(substr(StmTimeOut, 12, 2) As Integer), Count(*), Sum(%1)"
                            " From Statement Group By 1, 2")
                 .arg(units(QStringLiteral("StmNetAmt"))),
             QStringLiteral("Select StmDate, StmHour, StmCount, SumOfStmNetAmt From StatementHour")},
            {QStringLiteral("station"),
             QStringLiteral(
                 "Select StmDate, StmComID, Count(*), Sum(StmTimeUse) From Statement Group By 1, 2"),
             QStringLiteral("Select StmDate, StmComID, StmCount, SumOfStmTimeUse From StatementStation")},
        };
        for (const auto& [what, grouped, kept] : sums)
            problems << texts(
                QStringLiteral("Select '%1 sums of ' || StmDate || ' not the sums of the rows'"
                               " From (%2 Except %3) As wrong"
                               " Union All Select '%1 sums of ' || StmDate || ' kept for no rows'"
                               " From (%3 Except %2) As extra")
                    .arg(what, grouped, kept));
        query.finish();
        db.close();
    } catch (const DatabaseError& error) {
        problems << QString::fromUtf8(error.what());
    }
    QSqlDatabase::removeDatabase(name);
    return problems;
}

int paymentsLogged(const QStringList& logs)
{
    Ledger ledger;
    for (const QString& log : logs)
        readLog(log, ledger);
    return int(ledger.paid.size());
}

} // namespace

void TestCrash::killedAtRandomMomentsLosesNothing()
{
    const quint32 seed = seedForThisRun();
    QRandomGenerator random(seed);
    TestDatabase shop;
    shop.setSettings(QStringLiteral("ร้าน"), Money::fromBaht(20), Money::fromBaht(5), 10);
    CloseDatabase();
    // A server's counters are killed two at a time, each at a moment of its own.
    const int counters = TestDatabase::onServer() ? 2 : 1;
    const int rounds = TestDatabase::onServer() ? 30 : 60;
    QStringList logs;
    Settled settled;
    for (int counter = 0; counter < counters; ++counter)
        logs << shop.folder() + QStringLiteral("/counter-%1.log").arg(counter);

    for (int round = 0; round < rounds; ++round) {
        QList<QStringList> arguments;
        for (int counter = 0; counter < counters; ++counter)
            arguments << QStringList{shop.path(), logs.at(counter), QString::number(random.generate()),
                                     QStringLiteral("%1c%2").arg(round).arg(counter)};
        QVERIFY2(runAndKill(random, arguments, 150000),
                 qPrintable(QStringLiteral("a worker did not run until killed (seed %1)").arg(seed)));
        const QStringList problems = checkShop(shop.path(), logs, settled);
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("after round %1 (seed %2): %3")
                                                    .arg(round)
                                                    .arg(seed)
                                                    .arg(problems.join(QStringLiteral("; ")))));
    }
    // The loop did real work between the kills.
    const int payments = paymentsLogged(logs);
    qInfo("%d payments committed between %d kills; of those cut off before their outcome was logged, %d were"
          " found committed and %d not",
          payments, rounds * counters, settled.committed, settled.absent);
    QVERIFY(payments >= rounds / 4);
}

void TestCrash::killedCopyLeavesNoFalseCopy()
{
    if (TestDatabase::onServer())
        QSKIP("the copy taken before a full reset is a file's");
    const quint32 seed = seedForThisRun();
    QRandomGenerator random(seed);
    TestDatabase shop;
    shop.setSettings(QStringLiteral("ร้าน"), Money::fromBaht(20), Money::fromBaht(5), 10);
    CloseDatabase();
    const QString path = shop.path();
    for (int kill = 0; kill < 10; ++kill)
        QVERIFY(runAndKill(random,
                           {{path, shop.folder() + QStringLiteral("/unused.log"), QStringLiteral("0"),
                             QStringLiteral("copy")}},
                           200000));

    // Whatever carries a copy's name is a whole, sound copy.
    const QStringList copies =
        QDir(shop.folder()).entryList({QStringLiteral("Brimvale-before-reset-*.db")}, QDir::Files);
    QVERIFY(!copies.isEmpty());
    for (const QString& copy : copies) {
        const QString name = QStringLiteral("copy-check");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QDir(shop.folder()).filePath(copy));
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
