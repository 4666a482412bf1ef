/*
 * Tests how the shop's database is guarded and kept. Safekeeping runs a check and a daily copy in
 * the background and reports through its damaged, checked, backupWritten and backupFailed signals.
 * Backups writes dated copies and prunes old ones; Restore sets the current file aside and puts a
 * copy in its place. Damaged pages, full disks and read-only disks surface as DatabaseError
 * faults. Helpers fill Statement with many rows in one recursive insert, read counts from files
 * opened Immutable, and overwrite one page of a closed file; every test that damages the file
 * closes the database first and opens it again after.
 */
#include "domain/fullreset.h"
#include "store/backups.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/databasecopy.h"
#include "store/datalocation.h"
#include "store/instancelock.h"
#include "store/integritycheck.h"
#include "store/restore.h"
#include "store/safekeeping.h"
#include "store/schema.h"
#include "support/filemodes.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Its clock time, down to the five seconds, shows up in the names of the copies, so tests can
// spell those names out.
const QDateTime Morning(QDate(2026, 12, 12), QTime(8, 0, 5));

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, so before-and-after comparisons still work when
    // the file is absent.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failure to open is silent; tests check what the file should have caused.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QStringList filesIn(const QString& folder)
{
    // Files only, sorted by name; for the dated copy names this is also oldest first.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// `count` paid rentals of December 2026, numbered from 1, written in one statement.
void addStatements(int count, int from = 1)
{
    // The recursive CTE counts from `from` to from + count - 1, and printf pads each number to
    // seven digits after the fixed prefix. For example, from = 11 and count = 5 give IDs ending
    // 0000011 through 0000015. The long customer name makes each row take room, so thousands of
    // rows spread over many pages.
    ExecuteSql(QStringLiteral(
                   "With Recursive n(i) As (Select ? Union All Select i + 1 From n Where i < ?)"
                   " Insert Into Statement (StmID, StmDate, StmCustID, StmCustName, StmComID, StmTimeIn,"
                   " StmTimeOut, StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt)"
                   " Select printf('2026%07d', i), '20261201', '', printf('ลูกค้าคนที่ %d ที่มาเล่นทั้งวัน', i), '01',"
                   " '2026-12-01 08:00:00', '2026-12-01 09:00:00', 60, 20, 0, 20 From n"),
               {from, from + count - 1});
}

int countIn(const QString& path, const QString& sql)
{
    SqliteFile file(path, SqliteFile::Immutable);
    const QVariant value = file.value(sql);
    // A null result becomes -1, so a failed read is kept apart from a count of zero.
    return value.isNull() ? -1 : value.toInt();
}

// The middle one of the leaf pages that hold Statement's rows (pages counted from 1).
qint64 middleStatementPage(const QString& path)
{
    SqliteFile file(path, SqliteFile::Immutable);
    // dbstat lists the pages of each table. Skipping half the leaf count picks the middle leaf:
    // for example, 40 leaves give an offset of 20, which is the 21st leaf page.
    return file.value(QStringLiteral("Select pageno From dbstat Where name = 'Statement' And pagetype = 'leaf'"
                                     " Order By pageno Limit 1 Offset (Select count(*) / 2 From dbstat"
                                     " Where name = 'Statement' And pagetype = 'leaf')"))
        .toLongLong();
}

// Overwrites one page of the (closed) file with noise: the given page, or one in the middle.
void damageMiddlePage(const QString& path, qint64 page = 0)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Pages are taken as 4096 bytes. With more than 20 of them, the middle falls inside the data;
    // for example, 100 pages and no page given damage page index 50, while a given page is
    // 1-based, hence page - 1.
    const qint64 pages = file.size() / 4096;
    QVERIFY(pages > 20);
    QVERIFY(file.seek((page > 0 ? page - 1 : pages / 2) * 4096));
    QByteArray noise(4096, '\0');
    // The same pattern is written every run, so a failure repeats the same way.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) & 0xff);
    file.write(noise);
}

// Runs `mount` arguments; false when this machine does not let the test mount.
bool mount(const QStringList& arguments)
{
    // Only the superuser may mount here; any other user gets false and the caller skips.
    if (::geteuid() != 0)
        return false;
    QProcess process;
    process.start(QStringLiteral("mount"), arguments);
    // The wait lasts at most ten seconds, and a crash or a nonzero exit counts as failure.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void unmount(const QString& folder)
{
    // Errors from umount are ignored.
    QProcess::execute(QStringLiteral("umount"), {folder});
}

} // namespace

class TestSafekeeping : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void damageFoundInTheBackgroundStopsWriting();
    void damagedPageMetByAStatementStopsWriting();
    void firstStartOfEachDayWritesASoundCopy();
    void newestThirtyCopiesKept();
    void fullResetIsFollowedByACopy();
    void unwritableBackupsFolderIsReportedAndTheCounterGoesOn();
    void restorePutsTheCopyInPlace();
    void restoreRefuses_data();
    void restoreRefuses();
    void restoreRefusedWhileTheProgramRuns();
    void listingNamesTheNewestStatement();
    void diskFaults_data();
    void diskFaults();
    void portableCopyWinsOverTheUsersData();
    void everyWriteKeepsTheBooksPrivate();
};

void TestSafekeeping::init()
{
    // Any warning that mentions "still in use" fails the test, which catches a test that removes a
    // database connection while a handle to it is still alive.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("still in use")));
}

void TestSafekeeping::damageFoundInTheBackgroundStopsWriting()
{
    TestDatabase db;
    addStatements(3000);
    QString copy;
    // A sound routine copy is taken first, dated the day before, so the message has a copy to name
    // and the folder has one to keep.
    QCOMPARE(Backups::writeRoutine(db.path(), Morning.addDays(-1), &copy), QString());
    // The noise is written to a file no connection holds; opening it again afterwards makes the
    // program meet it on disk.
    CloseDatabase();
    damageMiddlePage(db.path());
    OpenDatabase(db.path(), QString());

    Safekeeping safekeeping(db.path());
    QSignalSpy damaged(&safekeeping, &Safekeeping::damaged);
    // startOfDay begins the background check; waitUntilIdle returns true once the work ends within
    // a minute.
    safekeeping.startOfDay(Morning);
    QVERIFY(safekeeping.waitUntilIdle(60000));
    QCOMPARE(damaged.count(), 1);
    const QString message = damaged.first().first().toString();
    QVERIFY2(message.contains(db.path()), qPrintable(message));
    // The message names both the damaged file and a restore command that carries the routine
    // copy's path in quotes.
    QVERIFY2(message.contains(QStringLiteral("brimvale --restore \"%1\"").arg(copy)), qPrintable(message));

    // Reading goes on; every write is refused with the same message.
    QCOMPARE(SelectValue(QStringLiteral("Select count(*) From Computer")).toInt(), 54);
    try {
        ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '1' Where ComID = '01'"));
        QFAIL("a damaged file was written");
    } catch (const DatabaseError& error) {
        QCOMPARE(int(error.fault()), int(DatabaseFault::Damaged));
        QCOMPARE(error.message(), message);
    }
    // Opening a transaction is refused too, not only single writes.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, Transaction());
    // A damaged file is not copied over the sound ones.
    QCOMPARE(filesIn(Backups::folder(db.path())), QStringList{QFileInfo(copy).fileName()});
}

void TestSafekeeping::damagedPageMetByAStatementStopsWriting()
{
    TestDatabase db;
    addStatements(3000);
    CloseDatabase();
    // A page the statement below must read, wherever the file's other tables put it.
    const qint64 page = middleStatementPage(db.path());
    QVERIFY(page > 0);
    damageMiddlePage(db.path(), page);
    OpenDatabase(db.path(), QString());
    // Opening a damaged file does not by itself stop writing; only meeting the bad page does.
    QVERIFY(!WritingStopped());
    try {
        // Summing StmNetAmt and counting names must read every Statement leaf page, the damaged
        // one included.
        SelectValue(QStringLiteral("Select sum(StmNetAmt), count(StmCustName) From Statement"));
        QFAIL("the damaged page was read without a word");
    } catch (const DatabaseError& error) {
        QCOMPARE(int(error.fault()), int(DatabaseFault::Damaged));
        QVERIFY2(error.message().contains(db.path()), qPrintable(error.message()));
        // The message names the file but does not carry the SQL text.
        QVERIFY2(!error.message().contains(QLatin1String("Select")), qPrintable(error.message()));
    }
    QVERIFY(WritingStopped());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, ExecuteSql(QStringLiteral("Delete From Member")));
    // A sound file opened again takes writes.
    CloseDatabase();
    // A fresh TestDatabase opens a sound file, and the stop on writing does not carry over to it:
    // the update changes one row.
    TestDatabase sound;
    QCOMPARE(ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '1' Where ComID = '01'")), 1);
}

void TestSafekeeping::firstStartOfEachDayWritesASoundCopy()
{
    TestDatabase db;
    addStatements(500);
    Safekeeping safekeeping(db.path());
    QSignalSpy written(&safekeeping, &Safekeeping::backupWritten);
    QSignalSpy checked(&safekeeping, &Safekeeping::checked);

    // On the first start of a day, the check reports the file sound once and then a copy is
    // written.
    safekeeping.startOfDay(Morning);
    QVERIFY(safekeeping.waitUntilIdle(60000));
    QCOMPARE(checked.count(), 1);
    QVERIFY(checked.first().first().toBool());
    QCOMPARE(written.count(), 1);
    const QString copy = written.first().first().toString();
    // The copy's name is built from Morning's time, down to the seconds.
    QCOMPARE(copy, QDir(Backups::folder(db.path())).filePath(QStringLiteral("Brimvale-20261212-080005.db")));
    QVERIFY(IntegrityCheck::run(copy, true, SqliteFile::Immutable).sound);
    QCOMPARE(countIn(copy, QStringLiteral("Select count(*) From Statement")), 500);
    // A single file in rollback mode: nothing beside it is needed to read it.
    QCOMPARE(SqliteFile(copy, SqliteFile::Immutable).value(QStringLiteral("PRAGMA journal_mode")).toString(),
             QStringLiteral("delete"));

    // Later the same day: no second copy; the next day: one more.
    safekeeping.startOfDay(Morning.addSecs(6 * 3600));
    QVERIFY(safekeeping.waitUntilIdle(60000));
    QCOMPARE(written.count(), 1);
    // A day later one more copy is written, named with the same clock time.
    safekeeping.startOfDay(Morning.addDays(1));
    QVERIFY(safekeeping.waitUntilIdle(60000));
    QCOMPARE(written.count(), 2);
    QCOMPARE(filesIn(Backups::folder(db.path())),
             (QStringList{QStringLiteral("Brimvale-20261212-080005.db"),
                          QStringLiteral("Brimvale-20261213-080005.db")}));
    // newest returns the copy just written.
    QCOMPARE(Backups::newest(db.path()), written.last().first().toString());
}

void TestSafekeeping::newestThirtyCopiesKept()
{
    TestDatabase db;
    const QString folder = Backups::folder(db.path());
    QDir().mkpath(folder);
    // Thirty-one dummy copies, one for each day before Morning, are placed ahead of the routine
    // write.
    for (int day = 1; day <= 31; ++day)
        writeFile(QDir(folder).filePath(
                      Morning.addDays(-day).toString(QStringLiteral("'Brimvale-'yyyyMMdd-HHmmss'.db'"))),
                  "old");
    // A partial file, as left by a write that was cut off, lies among the copies.
    writeFile(QDir(folder).filePath(QStringLiteral("Brimvale-20261211-090000.db.partial")), "left by a kill");
    QString copy;
    QCOMPARE(Backups::writeRoutine(db.path(), Morning, &copy), QString());
    const QStringList kept = filesIn(folder);
    // With Kept copies left, the oldest from 29 days back and the newest just written, only dated
    // copies are kept; the partial file is not among them.
    QCOMPARE(kept.size(), Backups::Kept);
    QCOMPARE(kept.last(), QFileInfo(copy).fileName());
    QCOMPARE(kept.first(), Morning.addDays(-29).toString(QStringLiteral("'Brimvale-'yyyyMMdd-HHmmss'.db'")));
}

void TestSafekeeping::fullResetIsFollowedByACopy()
{
    TestDatabase db;
    addStatements(20);
    Safekeeping safekeeping(db.path());
    QSignalSpy written(&safekeeping, &Safekeeping::backupWritten);
    // The reset runs with the confirmation code; Safekeeping must notice it and write a copy
    // without startOfDay being called.
    QCOMPARE(int(FullReset::Run(CounterConnection(), FullReset::ConfirmationCode, Morning).outcome),
             int(FullReset::Result::Cleared));
    QVERIFY(safekeeping.waitUntilIdle(60000));
    QCOMPARE(written.count(), 1);
    const QString copy = written.first().first().toString();
    QCOMPARE(QFileInfo(copy).absolutePath(), Backups::folder(db.path()));
    // The copy written after the reset holds no statements.
    QCOMPARE(countIn(copy, QStringLiteral("Select count(*) From Statement")), 0);
    // The copy taken before the reset still holds what was there.
    QCOMPARE(
        countIn(FullReset::BackupPath(db.path(), Morning), QStringLiteral("Select count(*) From Statement")),
        20);
}

void TestSafekeeping::unwritableBackupsFolderIsReportedAndTheCounterGoesOn()
{
    TestDatabase db;
    // Something that is not a folder stands where the backups go.
    writeFile(Backups::folder(db.path()), "in the way");
    Safekeeping safekeeping(db.path());
    QSignalSpy failed(&safekeeping, &Safekeeping::backupFailed);
    safekeeping.startOfDay(Morning);
    QVERIFY(safekeeping.waitUntilIdle(60000));
    QCOMPARE(failed.count(), 1);
    const QString message = failed.first().first().toString();
    // The failure message starts with a fixed first line, followed by the path of the backups
    // folder.
    QVERIFY2(message.startsWith(QStringLiteral("สำรองฐานข้อมูลไม่สำเร็จ\n") + Backups::folder(db.path())),
             qPrintable(message));
    // A failed copy does not stop writing; the database still takes updates.
    QVERIFY(!WritingStopped());
    QCOMPARE(ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '1' Where ComID = '01'")), 1);
}

void TestSafekeeping::restorePutsTheCopyInPlace()
{
    TestDatabase db;
    addStatements(10);
    QString copy;
    // The copy holds 10 statements. Five more, numbered 11 to 15, are added after it, so the
    // restored file can be told apart from the replaced one.
    QCOMPARE(Backups::writeRoutine(db.path(), Morning, &copy), QString());
    addStatements(5, 11);
    // The database is closed before restore replaces its file.
    CloseDatabase();

    // Restoring one hour after Morning puts that later time, 090005, in the name of the file set
    // aside.
    const Restore::Outcome outcome = Restore::restore(copy, db.path(), Morning.addSecs(3600));
    QVERIFY2(outcome.restored, qPrintable(outcome.message));
    QCOMPARE(outcome.setAside,
             QDir(db.folder()).filePath(QStringLiteral("Brimvale-replaced-20261212-090005.db")));
    QVERIFY(outcome.message.contains(outcome.setAside));
    // The replaced file keeps everything, the copy is still there, and the restored file opens.
    QCOMPARE(countIn(outcome.setAside, QStringLiteral("Select count(*) From Statement")), 15);
    QVERIFY(QFileInfo::exists(copy));
    // No -wal file is left beside the restored database, so nothing stale is read with it.
    QVERIFY(!QFileInfo::exists(db.path() + QStringLiteral("-wal")));
    OpenDatabase(db.path(), QString());
    QCOMPARE(db.count(QStringLiteral("Statement")), 10);
}

void TestSafekeeping::restoreRefuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    // Each row gives the way the backup is spoiled and the start its refusal message must have;
    // the foreign and text cases share one message.
    QTest::newRow("damaged copy") << "damaged"
                                  << "ไฟล์สำรองเสียหาย";
    QTest::newRow("another program's SQLite file") << "foreign"
                                                   << "ไฟล์นี้ไม่ใช่ฐานข้อมูลของโปรแกรม";
    QTest::newRow("text file") << "text"
                               << "ไฟล์นี้ไม่ใช่ฐานข้อมูลของโปรแกรม";
    QTest::newRow("empty file") << "empty"
                                << "ไฟล์สำรองว่างเปล่า";
    QTest::newRow("no such file") << "missing"
                                  << "ไม่พบไฟล์สำรอง";
}

void TestSafekeeping::restoreRefuses()
{
    QFETCH(QString, kind);
    QFETCH(QString, says);
    TestDatabase db;
    // 3000 statements make the copy big enough for damageMiddlePage's check of more than 20 pages.
    addStatements(3000);
    QTemporaryDir elsewhere;
    const QString backup = elsewhere.filePath(QStringLiteral("copy.db"));
    if (kind == QLatin1String("damaged")) {
        // Backups::write writes to the given path outside the backups folder, here a separate
        // temporary folder.
        QCOMPARE(Backups::write(db.path(), backup), QString());
        damageMiddlePage(backup);
    } else if (kind == QLatin1String("foreign")) {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        other.setDatabaseName(backup);
        QVERIFY(other.open());
        // A valid SQLite file that holds only an unrelated table.
        QSqlQuery(other).exec(QStringLiteral("Create Table Notes (Body Text)"));
        other.close();
        // The handle is reset before removeDatabase, so no connection is still in use when it
        // goes.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    } else if (kind == QLatin1String("text")) {
        writeFile(backup, "Brimvale backup, honestly");
    } else if (kind == QLatin1String("empty")) {
        writeFile(backup, "");
    }
    // For "missing" nothing was written, so the backup path does not exist. The database is
    // closed, then its bytes, the backup's bytes and the folder listing are recorded to show that
    // restore touched none of them.
    CloseDatabase();
    const QByteArray before = readAll(db.path());
    const QByteArray backupBefore = readAll(backup);
    const QStringList filesBefore = filesIn(db.folder());

    const Restore::Outcome outcome = Restore::restore(backup, db.path(), Morning);
    QVERIFY(!outcome.restored);
    QVERIFY2(outcome.message.startsWith(says), qPrintable(outcome.message));
    QVERIFY2(outcome.message.contains(backup), qPrintable(outcome.message));
    QCOMPARE(readAll(db.path()), before);
    QCOMPARE(filesIn(db.folder()), filesBefore);
    QCOMPARE(readAll(backup), backupBefore);
    // For "missing" the folder stays empty: restore must not create the backup path.
    QCOMPARE(filesIn(elsewhere.path()),
             kind == QLatin1String("missing") ? QStringList() : QStringList{QStringLiteral("copy.db")});
}

void TestSafekeeping::restoreRefusedWhileTheProgramRuns()
{
    TestDatabase db;
    QString copy;
    QCOMPARE(Backups::writeRoutine(db.path(), Morning, &copy), QString());
    InstanceLock running;
    // While the instance lock on the database path is held, restore must refuse and leave the
    // folder unchanged.
    QCOMPARE(running.acquire(db.path()), InstanceLock::Acquired);
    const QStringList before = filesIn(db.folder());
    const Restore::Outcome outcome = Restore::restore(copy, db.path(), Morning);
    QVERIFY(!outcome.restored);
    QVERIFY2(outcome.message.contains(QStringLiteral("กำลังถูกใช้งาน")), qPrintable(outcome.message));
    QCOMPARE(filesIn(db.folder()), before);
}

void TestSafekeeping::listingNamesTheNewestStatement()
{
    TestDatabase db;
    QCOMPARE(Restore::listing(db.path()).size(), 1); // "no copies yet"
    // The first copy is taken a day earlier with no statements; then seven statements are added
    // and a second copy is taken.
    QVERIFY(Backups::writeRoutine(db.path(), Morning.addDays(-1), nullptr).isEmpty());
    addStatements(7);
    QVERIFY(Backups::writeRoutine(db.path(), Morning, nullptr).isEmpty());
    const QStringList lines = Restore::listing(db.path());
    QCOMPARE(lines.size(), 2);
    // The listing is newest first. Times read day/month/year, with the year in the Buddhist era,
    // 543 ahead of the one in Morning.
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("12/12/2569 08:00:05")), qPrintable(lines.at(0)));
    // The newest copy names its last statement, 20260000007, with that statement's date.
    QVERIFY2(lines.at(0).contains(QStringLiteral("20260000007 (01/12/2569)")), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("11/12/2569 08:00:05")), qPrintable(lines.at(1)));
    // The older copy, taken before any statement existed, shows a placeholder instead.
    QVERIFY2(lines.at(1).contains(QStringLiteral("(ไม่มี)")), qPrintable(lines.at(1)));
}

void TestSafekeeping::diskFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("expected");
    QTest::newRow("read-only disk") << "read-only" << int(DatabaseFault::ReadOnly);
    QTest::newRow("disk full at opening") << "full at opening" << int(DatabaseFault::DiskFull);
    QTest::newRow("disk full on a write") << "full on a write" << int(DatabaseFault::DiskFull);
}

void TestSafekeeping::diskFaults()
{
    QFETCH(QString, fault);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString disk = dir.filePath(QStringLiteral("disk"));
    QDir().mkpath(disk);
    // A 1 MB tmpfs of its own, mounted over the temporary folder, can be filled or made read-only
    // without touching other disks; without the superuser the test skips.
    if (!mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                QStringLiteral("size=1m"), QStringLiteral("tmpfs"), disk}))
        QSKIP("needs a small disk of its own (mount as the superuser)");
    const QString path = QDir(disk).filePath(QStringLiteral("Brimvale.db"));
    Schema::createDeliveredDatabase(path);
    const QByteArray before = readAll(path);
    const QString filler = QDir(disk).filePath(QStringLiteral("filler"));
    // Appends 4 KB blocks until a write or a flush fails, so the disk is left full.
    auto fillDisk = [&] {
        QFile file(filler);
        if (file.open(QIODevice::Append))
            while (file.write(QByteArray(4096, 'x')) == 4096 && file.flush()) {
            }
    };

    bool refused = false;
    try {
        if (fault == QLatin1String("read-only"))
            QVERIFY(mount({QStringLiteral("-o"), QStringLiteral("remount,ro"), disk}));
        if (fault == QLatin1String("full at opening"))
            fillDisk();
        // For the read-only and full-at-opening faults, opening is expected to throw.
        OpenDatabase(path, QString());
        if (fault == QLatin1String("full on a write")) {
            fillDisk();
            Transaction transaction;
            // Two hundred rows of 8000 bytes each, about 1.6 MB, cannot fit on a 1 MB disk, so a
            // write or the commit must throw.
            for (int i = 0; i < 200; ++i)
                ExecuteSql(QStringLiteral("Insert Into Member (MemID, MemName) Values (?, ?)"),
                           {QString::number(i), QString(QLatin1Char('x')).repeated(8000)});
            transaction.commit();
        }
    } catch (const DatabaseError& error) {
        refused = true;
        QCOMPARE(int(error.fault()), expected);
        QVERIFY2(error.message().contains(path), qPrintable(error.message()));
    }
    CloseDatabase();
    // Only when opening failed must the file be unchanged with no journal beside it; a failed
    // write may leave traces of its own.
    if (fault != QLatin1String("full on a write")) {
        QCOMPARE(readAll(path), before);
        QCOMPARE(filesIn(disk).filter(QStringLiteral("Brimvale")),
                 QStringList{QStringLiteral("Brimvale.db")});
    }
    // Unmounting comes before the last check, so a missing refusal does not leave the mount
    // behind.
    unmount(disk);
    QVERIFY(refused);
}

void TestSafekeeping::portableCopyWinsOverTheUsersData()
{
    QTemporaryDir program;
    QTemporaryDir home;
    // Pointing XDG_DATA_HOME at a temporary home makes the user database path predictable.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const QString users = QDir(home.path()).filePath(QStringLiteral("brimvale/Brimvale.db"));
    QCOMPARE(DataLocation::userDatabase(), users);
    // With no database beside the program, the default is the user's.
    QCOMPARE(DataLocation::defaultDatabase(program.path()), users);
    // A database file of that name beside the program then wins, whatever its content.
    writeFile(QDir(program.path()).filePath(QStringLiteral("Brimvale.db")), "portable");
    QCOMPARE(DataLocation::defaultDatabase(program.path()),
             QDir(program.path()).filePath(QStringLiteral("Brimvale.db")));
    qunsetenv("XDG_DATA_HOME");
}

void TestSafekeeping::everyWriteKeepsTheBooksPrivate()
{
    UsualUmask umask;
    TestDatabase db;
    addStatements(20);
    QStringList modes;
    // Each note records a label with the path's mode as modeOf reports it, so one comparison at
    // the end shows every mismatch at once.
    const auto note = [&modes](const char* what, const QString& path) {
        modes << QLatin1String(what) + QLatin1Char(' ') + modeOf(path);
    };
    note("database", db.path());
    // The journal and journal index are noted while the database is still open.
    note("journal", db.path() + QStringLiteral("-wal"));
    note("journal index", db.path() + QStringLiteral("-shm"));
    QString copy;
    QCOMPARE(Backups::writeRoutine(db.path(), Morning, &copy), QString());
    note("backups folder", Backups::folder(db.path()));
    note("routine copy", copy);
    QCOMPARE(int(FullReset::Run(CounterConnection(), FullReset::ConfirmationCode, Morning).outcome),
             int(FullReset::Result::Cleared));
    note("copy before the reset", FullReset::BackupPath(db.path(), Morning));
    CloseDatabase();

    // A database some other tool left readable by everyone goes aside no wider than the rest.
    QVERIFY(setMode(db.path(), 0644));
    const Restore::Outcome restored = Restore::restore(copy, db.path(), Morning.addSecs(3600));
    QVERIFY2(restored.restored, qPrintable(restored.message));
    note("restored database", db.path());
    note("replaced database", restored.setAside);
    const QString copied = QDir(db.folder()).filePath(QStringLiteral("Shop-copy.db"));
    // The restored database is then copied to a new file with CopyDatabase, and that file's mode
    // is checked too.
    const DatabaseCopy::Outcome outcome = DatabaseCopy::CopyDatabase(db.path(), copied);
    QVERIFY2(outcome.copied, qPrintable(outcome.message));
    note("copied database", copied);
    OpenDatabase(db.path(), QString());

    // Files must come out 600 and the backups folder 700: only the owner may read or write them,
    // or enter the folder.
    QCOMPARE(modes,
             (QStringList{QStringLiteral("database 600"), QStringLiteral("journal 600"),
                          QStringLiteral("journal index 600"), QStringLiteral("backups folder 700"),
                          QStringLiteral("routine copy 600"), QStringLiteral("copy before the reset 600"),
                          QStringLiteral("restored database 600"), QStringLiteral("replaced database 600"),
                          QStringLiteral("copied database 600")}));
}

QTEST_GUILESS_MAIN(TestSafekeeping)
#include "tst_safekeeping.moc"
