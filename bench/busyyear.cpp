/*
 * Generates the synthetic shop databases the benchmarks run on and tracks which of the two shapes
 * the process is working on. createBusyYearDatabase fills a newly made schema from a seeded
 * generator inside one transaction, so the same shape and day always give the same rows.
 * busyYearDatabase builds a master file once per shape, day and schema version, then hands each
 * caller its own copy; openBenchDatabase keeps one shared connection on such a copy.
 * setCurrentBenchFile must come before the calls that read the current file, and runOnBothFiles
 * does this for each file before running every registered benchmark, then prints the table once.
 */
#include "busyyear.h"

#include "base/formatting.h"
#include "benchtable.h"
#include "domain/membernameorder.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "store/dbvalues.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

// Throws the query's last error when a step fails, so generation stops at the first bad statement
// and the open transaction is never committed.
void check(bool ok, const QSqlQuery& query)
{
    if (!ok)
        throw DatabaseError(query.lastError().text());
}

const QStringList FirstNames = {QStringLiteral("สมชาย"), QStringLiteral("สมหญิง"), QStringLiteral("วิชัย"),
                                QStringLiteral("มานี"),  QStringLiteral("ปิติ"),    QStringLiteral("ชูใจ"),
                                QStringLiteral("Somsak"), QStringLiteral("Anan"),  QStringLiteral("กมล"),
                                QStringLiteral("ธนา")};
const QStringList LastNames = {QStringLiteral("ใจดี"), QStringLiteral("รักเรียน"), QStringLiteral("มั่นคง"),
                               QStringLiteral("สุขสันต์"), QStringLiteral("O'Brien"), QStringLiteral("ศรีสุข")};

QString personName(QRandomGenerator& random, int n)
{
    return FirstNames.at(random.bounded(int(FirstNames.size()))) + QLatin1Char(' ') +
           LastNames.at(random.bounded(int(LastNames.size()))) + QLatin1Char(' ') + QString::number(n);
}

// Rounds up to whole baht: 61 minutes gives (1220 + 59) / 60 = 21; 20 minutes gives 7, raised to
// the floor of 10.
qint64 rent(qint64 minutes)
{
    // 20 baht an hour, any started baht charged, at least 10.
    const qint64 baht = (minutes * 20 + 59) / 60;
    return std::max<qint64>(baht, 10);
}

} // namespace

void createBusyYearDatabase(const QString& path, QDate today, const BusyYear& shape)
{
    Schema::createDeliveredDatabase(path);
    // A unique connection name keeps concurrent or repeated calls apart in Qt's connection
    // registry; the inner scope ends every query and the handle before removeDatabase.
    const QString name = QStringLiteral("busyyear-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            throw DatabaseError(db.lastError().text());
        QSqlQuery query(db);
        // Commits are not flushed here, so a process dying mid-run can leave a broken file;
        // busyYearDatabase therefore writes under a temporary name and renames only when done.
        check(query.exec(QStringLiteral("PRAGMA synchronous = OFF")), query);
        // Millions of rows land in six indexes of Statement: keep their pages in memory.
        check(query.exec(QStringLiteral("PRAGMA cache_size = -1000000")), query);
        check(query.exec(QStringLiteral("BEGIN")), query);
        QRandomGenerator random(shape.seed);

        check(query.exec(QStringLiteral("INSERT INTO CafeSetup VALUES ('ร้านเน็ตทดสอบ', 'ถนนทดสอบ', 20, 10, 54, '0', '1')")),
              query);

        QSqlQuery type(db);
        check(type.prepare(QStringLiteral("INSERT INTO MemberType VALUES (?, ?, ?, ?)")), type);
        // Type ids are two digits, "01" to "10" by default; every third type gets 15 in its last
        // column, the rest 0.
        for (int t = 1; t <= shape.memberTypes; ++t) {
            type.addBindValue(QStringLiteral("%1").arg(t, 2, 10, QLatin1Char('0')));
            type.addBindValue(QStringLiteral("ประเภท %1").arg(t));
            type.addBindValue(10 + t);
            type.addBindValue(t % 3 == 0 ? 15 : 0);
            check(type.exec(), type);
        }

        QSqlQuery member(db);
        check(member.prepare(QStringLiteral("INSERT INTO Member VALUES (?, ?, ?, ?, ?, ?, ?, ?)")), member);
        QStringList memberIds;
        for (int m = 1; m <= shape.members; ++m) {
            // The first hundred are the delivered card members.
            const bool card = m <= 100;
            // The width is a minimum: with 200,000 members the last id is "200000", six digits.
            // memberIds keeps every id for the rentals and stations below.
            const QString id = QStringLiteral("%1").arg(m, 5, 10, QLatin1Char('0'));
            memberIds << id;
            const QDate joined = today.addDays(-random.bounded(2000));
            member.addBindValue(id);
            member.addBindValue(personName(random, m));
            member.addBindValue(QStringLiteral("%1 ถนนสุขุมวิท").arg(m));
            member.addBindValue(QStringLiteral("08%1").arg(random.bounded(10000000, 99999999)));
            member.addBindValue(toDbDate(joined));
            member.addBindValue(toDbMoment(QDateTime(joined.addDays(random.bounded(30)), QTime(12, 0))));
            member.addBindValue(card ? QStringLiteral("1") : QStringLiteral("0"));
            // Draws a type from 1 to memberTypes with the same padding, so it always names a row
            // inserted above.
            member.addBindValue(QStringLiteral("%1").arg(1 + random.bounded(shape.memberTypes), 2, 10, QLatin1Char('0')));
            check(member.exec(), member);
        }

        QSqlQuery statement(db);
        check(statement.prepare(QStringLiteral("INSERT INTO Statement VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
              statement);
        QSqlQuery cancelled(db);
        check(cancelled.prepare(QStringLiteral("INSERT INTO StatementDelete VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
              cancelled);
        int year = 0;
        qint64 sequence = 0;
        int cancelYear = 0;
        qint64 cancelSequence = 0;
        // One rental in cancelEvery goes to StatementDelete instead: 365 × 1100 / 4000 = 100
        // (integer division), so about 4,015 cancellations on the busy year; ten years give
        // 4,015,000 / 40,000 = 100 again. With zero cancellations asked, it becomes one per whole
        // file.
        const int cancelEvery = std::max(1, shape.days * shape.rentalsPerDay / std::max(1, shape.cancellations));
        int written = 0;
        // Walks from the oldest day to today; the numbering restarts each calendar year, so a
        // number is the year and a seven-digit counter, e.g. 2026 and 1 give "20260000001".
        for (int d = shape.days - 1; d >= 0; --d) {
            const QDate day = today.addDays(-d);
            if (day.year() != year) {
                year = day.year();
                sequence = 0;
            }
            // Payments of the day in time order: check-outs spread from 09:00 to 23:59.
            QList<int> outMinutes;
            for (int r = 0; r < shape.rentalsPerDay; ++r)
                outMinutes << 540 + random.bounded(900);
            // Sorting makes the numbers of a day rise with check-out time.
            std::sort(outMinutes.begin(), outMinutes.end());
            for (int r = 0; r < shape.rentalsPerDay; ++r) {
                const QDateTime out(day, QTime(outMinutes[r] / 60, outMinutes[r] % 60, random.bounded(60)));
                // Between 5 and 304 minutes of use, with up to 59 extra seconds before check-in;
                // three in ten rentals draw a member, the rest carry an empty CustID.
                const int used = 5 + random.bounded(300);
                const QDateTime in = out.addSecs(-qint64(used) * 60 - random.bounded(60));
                const bool isMember = random.bounded(10) < 3;
                const QString custId = isMember ? memberIds.at(random.bounded(int(memberIds.size()))) : QString::fromLatin1("");
                const QString custName = personName(random, r);
                const QString comId = QStringLiteral("%1").arg(1 + random.bounded(54), 2, 10, QLatin1Char('0'));
                const qint64 minutes = MinutesElapsed(in, out);
                const qint64 amount = rent(minutes);
                const qint64 discount = random.bounded(20) == 0 ? 5 : 0;
                // written counts both kinds, and continue skips the Statement row, so a cancelled
                // rental is written once, with its own yearly counter and "***" where a paid one
                // has its discount and net.
                if (++written % cancelEvery == 0) {
                    if (day.year() != cancelYear) {
                        cancelYear = day.year();
                        cancelSequence = 0;
                    }
                    cancelled.addBindValue(QStringLiteral("%1%2").arg(cancelYear).arg(++cancelSequence, 7, 10, QLatin1Char('0')));
                    cancelled.addBindValue(DateToCode(day));
                    cancelled.addBindValue(custId);
                    cancelled.addBindValue(custName);
                    cancelled.addBindValue(comId);
                    cancelled.addBindValue(toDbMoment(in));
                    cancelled.addBindValue(toDbMoment(out));
                    cancelled.addBindValue(minutes);
                    cancelled.addBindValue(amount);
                    cancelled.addBindValue(QStringLiteral("***"));
                    check(cancelled.exec(), cancelled);
                    continue;
                }
                statement.addBindValue(QStringLiteral("%1%2").arg(year).arg(++sequence, 7, 10, QLatin1Char('0')));
                statement.addBindValue(DateToCode(day));
                statement.addBindValue(custId);
                statement.addBindValue(custName);
                statement.addBindValue(comId);
                statement.addBindValue(toDbMoment(in));
                statement.addBindValue(toDbMoment(out));
                statement.addBindValue(minutes);
                statement.addBindValue(amount);
                statement.addBindValue(discount);
                statement.addBindValue(amount - discount);
                check(statement.exec(), statement);
            }
        }

        QSqlQuery station(db);
        check(station.prepare(QStringLiteral("UPDATE Computer SET CustID = ?, CustName = ?, ComChkIn = ?, ComRecSts = '1',"
                                             " ComTimeLock = ? WHERE ComID = ?")),
              station);
        const QDateTime now(today, QTime(18, 0));
        // Occupies the even stations 02 to 40; every third takes member 100 + s, past the first
        // hundred, so the shape needs at least 100 + occupiedStations members. Every fourth has 60
        // in ComTimeLock.
        for (int s = 1; s <= shape.occupiedStations; ++s) {
            const bool isMember = s % 3 == 0;
            station.addBindValue(isMember ? memberIds.at(100 + s) : QString::fromLatin1(""));
            station.addBindValue(personName(random, s));
            station.addBindValue(toDbMoment(now.addSecs(-60 * qint64(5 + random.bounded(180)))));
            station.addBindValue(s % 4 == 0 ? 60 : 0);
            station.addBindValue(QStringLiteral("%1").arg(s * 2, 2, 10, QLatin1Char('0')));
            check(station.exec(), station);
        }
        check(query.exec(QStringLiteral("COMMIT")), query);
        // Folding the log into the main file lets busyYearDatabase copy the .db alone and still
        // get every row; ANALYZE stores the planner's statistics in the master.
        check(query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")), query);
        check(query.exec(QStringLiteral("ANALYZE")), query);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Only days and cancellations scale with the years, at least one: ofYears(10, 200000) gives 3,650
// days and 40,000 cancellations; every other field keeps its default.
BusyYear BusyYear::ofYears(int years, int members)
{
    BusyYear shape;
    shape.days = 365 * std::max(1, years);
    shape.cancellations = 4000 * std::max(1, years);
    shape.members = std::max(1, members);
    return shape;
}

namespace {

// Process-wide; shapeOf(current) decides which master and copy later calls use.
BenchFile current = BenchFile::BusyYear;

// Days, members, the day's code and the schema version all go into the name, so each shape and day
// has its own master in one folder.
QString masterPath(QDate today, const BusyYear& shape)
{
    const QString folder = qEnvironmentVariableIsEmpty("BRIMVALE_BENCH_DATA") ? QDir::tempPath()
                                                                                : qEnvironmentVariable("BRIMVALE_BENCH_DATA");
    // The schema version in the name: a master made by an older program is made again.
    return QDir(folder).filePath(QStringLiteral("brimvale-bench-%1d-%2m-%3-v%4.db")
                                     .arg(shape.days)
                                     .arg(shape.members)
                                     .arg(DateToCode(today))
                                     .arg(Schema::CurrentVersion));
}

} // namespace

BusyYear shapeOf(BenchFile file)
{
    return file == BenchFile::TenYears ? BusyYear::ofYears(10, 200000) : BusyYear();
}

BenchFile currentBenchFile()
{
    return current;
}

void setCurrentBenchFile(BenchFile file)
{
    current = file;
    // Keeps BenchTable in step, so rows fetched afterwards land in this file's columns.
    BenchTable::instance().setFile(int(file));
}

QDate firstBenchDay(QDate today)
{
    // The generator's oldest day is today − (days − 1): 364 days back on the busy year.
    return today.addDays(1 - shapeOf(current).days);
}

QString busyYearDatabase(QDate today)
{
    const QString master = masterPath(today, shapeOf(current));
    if (!QFile::exists(master)) {
        // Built under a unique name and renamed only when complete; the rename fails when the
        // master already exists.
        const QString partial = master + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        createBusyYearDatabase(partial, today, shapeOf(current));
        QFile::remove(partial + QStringLiteral("-wal"));
        QFile::remove(partial + QStringLiteral("-shm"));
        if (!QFile::rename(partial, master))
            QFile::remove(partial); // another process made it first
    }
    // Lives until the process ends, when the folder and every copy go with it; each call gets a
    // fresh copy, so a benchmark that deletes rows leaves the master and other runs untouched.
    static const auto folder = std::make_unique<QTemporaryDir>();
    const QString copy = folder->filePath(QStringLiteral("Brimvale-%1.db").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    if (!QFile::copy(master, copy))
        throw DatabaseError(QStringLiteral("cannot copy %1").arg(master));
    return copy;
}

void openBenchDatabase(QDate today)
{
    // Remembers which file the shared connection is on: a second call for the same file returns at
    // once, and a switch closes the old connection before opening a copy of the new file.
    static int openFile = -1;
    if (openFile == int(current))
        return;
    if (openFile >= 0)
        CloseDatabase();
    OpenDatabase(busyYearDatabase(today), QString());
    // The generator writes Member with SQL alone, so every member waits for its place in name
    // order: the program gives it at the first search; here, before anything is measured.
    if (MemberNameOrder::needsUpdate(CounterConnection())) {
        Transaction transaction;
        MemberNameOrder::update(CounterConnection());
        transaction.commit();
    }
    openFile = int(current);
}

int runOnBothFiles(int argc, char** argv)
{
    bool busyYearOnly = false;
    // The flag is looked for before benchmark::Initialize handles the arguments; it stops the loop
    // before the ten-year file.
    for (int i = 1; i < argc; ++i)
        busyYearOnly = busyYearOnly || std::strcmp(argv[i], "--busy-year-only") == 0;
    benchmark::Initialize(&argc, argv);
    for (const BenchFile file : {BenchFile::BusyYear, BenchFile::TenYears}) {
        if (file == BenchFile::TenYears && busyYearOnly)
            break;
        setCurrentBenchFile(file);
        std::printf("\n== %s ==\n", file == BenchFile::BusyYear ? "busy year" : "ten years");
        std::fflush(stdout);
        // A reporter of our own each time: the library's default one does not survive a second run.
        benchmark::ConsoleReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    BenchTable::instance().print();
    return 0;
}
