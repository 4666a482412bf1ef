/*
 * Runs the built program as a separate process and checks its command-line behaviour: help and
 * version text, creating a file or server database once, listing and restoring copies, owner
 * logins for enrolling, forgetting, copying and restoring, verifying the audit record, Thai-only
 * messages, file modes, the desktop entry, and enrolling a station while a counter runs. The run
 * helper pipes typed input, then collects the merged output and the exit status. runUntilCopied
 * starts the full program and waits for its copy of the day as the sign that its start is over.
 * Tests also open the same files in-process, through OpenDatabase or a named QSqlDatabase
 * connection, to seed data before a run and read results after it.
 */
#include "domain/accounts.h"
#include "domain/auditlog.h"
#include "domain/stationlinksettings.h"
#include "link/stationbundle.h"
#include "service/teststation.h"
#include "store/backups.h"
#include "store/connection.h"
#include "store/database.h"
#include "support/filemodes.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// The program's own command line, run as the operator's shell would run it.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void helpNamesBothDatabaseOptions();
    void versionIsTheProjects();
    void createDatabaseWritesTheDeliveredFileOnce();
    void listAndRestoreCopies();
    void restoreRefusesATextFile();
    void ownerCommandsAskTheOwner_data();
    void ownerCommandsAskTheOwner();
    void verifyBooksSaysWhatItFound();
    void commandsSpeakThai_data();
    void commandsSpeakThai();
    void firstStartMakesTheUsersDatabaseAndItsCopy();
    void createDatabaseOnServerOnceThenTheProgramOpensIt();
    void createDatabaseNamesAMissingServerDatabase();
    void fileCommandsRefuseAServerAddress();
    void madeFilesAreTheOwnersAlone();
    void startNarrowsWiderFiles_data();
    void startNarrowsWiderFiles();
    void desktopEntryInThai();
    void enrolWhileTheCounterRuns();

private:
    // Starts the program with `arguments` on the offscreen platform and stops it once its copy of
    // the day is in `backups` (so its start is over). Gives the copies it found.
    static QStringList runUntilCopied(const QStringList& arguments, QProcessEnvironment environment,
                                      const QString& backups)
    {
        // The offscreen platform lets the program open its windows with no display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(BRIMVALE_EXECUTABLE), arguments);
        if (!program.waitForStarted())
            return {};
        QElapsedTimer waited;
        waited.start();
        QStringList copies;
        // Polls every 50 ms for up to a minute and stops early if the program exits. The pattern
        // Brimvale-2*.db skips a copy placed beforehand under a name such as
        // Brimvale-19991231-080000.db, so that copy is not taken for the new one.
        while (copies.isEmpty() && waited.elapsed() < 60000 && program.state() == QProcess::Running) {
            QThread::msleep(50);
            copies = QDir(backups).entryList({QStringLiteral("Brimvale-2*.db")}, QDir::Files);
        }
        // The program would run on, so it is killed once the copy shows its start is done.
        program.kill();
        program.waitForFinished();
        return copies;
    }

    // Runs one command-line use of the program to its end. It returns the exit code, or -1 if the
    // program does not finish within a minute or does not exit normally. `output` receives
    // everything printed.
    static int run(const QStringList& arguments, QString* output = nullptr,
                   const QByteArray& input = QByteArray())
    {
        QProcess process;
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        // Merged channels put error messages into the same text the tests search.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(BRIMVALE_EXECUTABLE), arguments);
        // Piped as a script would: everything at once, then the end of the input.
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(60000))
            return -1;
        if (output)
            *output = QString::fromUtf8(process.readAll());
        // A crash gives -1. Tests that expect a refusal therefore check for a status above zero,
        // which tells a refusal from a crash.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

void TestCommandLine::helpNamesBothDatabaseOptions()
{
    QString output;
    QCOMPARE(run({QStringLiteral("--help")}, &output), 0);
    QVERIFY2(output.contains(QStringLiteral("--database <path>")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("--create-database <path>")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("--restore <backup>")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("--list-backups")), qPrintable(output));
    // The help opens with its usage line in Thai.
    QVERIFY(output.startsWith(QStringLiteral("วิธีใช้: brimvale")));
}

// The packages carry the same version.
void TestCommandLine::versionIsTheProjects()
{
    QString output;
    QCOMPARE(run({QStringLiteral("--version")}, &output), 0);
    // The text must be exactly the name, the version given at build time, and one newline.
    QCOMPARE(output, QStringLiteral("brimvale " BRIMVALE_PROJECT_VERSION "\n"));
    QCOMPARE(run({QStringLiteral("--help")}, &output), 0);
    QVERIFY2(output.contains(QStringLiteral("--version")), qPrintable(output));
}

void TestCommandLine::createDatabaseWritesTheDeliveredFileOnce()
{
    QTemporaryDir dir;
    // Thai letters and an apostrophe in the file name test that the path reaches the program
    // unharmed.
    const QString path = dir.filePath(QStringLiteral("ร้าน O'Neil.db"));
    QCOMPARE(run({QStringLiteral("--create-database"), path}), 0);
    {
        // A separately named connection keeps this check apart from the global one. The block
        // drops its query and handle before removeDatabase, which expects no live users of the
        // connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("Select (Select count(*) From Computer Where ComRecSts = '0'),"
                                          " (Select count(*) From MemberType Where MemTypeID = '00'),"
                                          " (Select count(*) From CafeSetup)")));
        QVERIFY(query.next());
        // The delivered file holds 54 free stations (status '0'), member type '00', and no
        // settings row yet. The server test below shows that the program's start writes that row.
        QCOMPARE(query.value(0).toInt(), 54);
        QCOMPARE(query.value(1).toInt(), 1);
        QCOMPARE(query.value(2).toInt(), 0);
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));

    // An existing file, a database or not, is never touched.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QString output;
    // A second creation over the same path fails, names the path in its message, and leaves the
    // file's bytes as they were.
    QVERIFY(run({QStringLiteral("--create-database"), path}, &output) != 0);
    QVERIFY2(output.contains(path), qPrintable(output));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestCommandLine::listAndRestoreCopies()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shop.db"));
    QCOMPARE(run({QStringLiteral("--create-database"), path}), 0);
    OpenDatabase(path, QString());
    const QString insert =
        QStringLiteral("Insert Into Statement (StmID, StmDate, StmComID) Values (?, '20261212', '01')");
    // Statement 1 is in the copy made at 08:00 on 12 December 2026. Statement 2 is added only
    // after that copy, so a restore shows by its loss.
    ExecuteSql(insert, {QStringLiteral("20260000001")});
    QString copy;
    QCOMPARE(Backups::writeRoutine(path, QDateTime(QDate(2026, 12, 12), QTime(8, 0)), &copy), QString());
    ExecuteSql(insert, {QStringLiteral("20260000002")});
    CloseDatabase();

    QString output;
    QCOMPARE(run({QStringLiteral("--list-backups"), QStringLiteral("--database"), path}, &output), 0);
    QVERIFY2(output.contains(copy), qPrintable(output));
    // Dates are shown in the Buddhist calendar (2026 + 543 = 2569), and each listed copy names its
    // newest statement with that statement's date.
    QVERIFY2(output.contains(QStringLiteral("12/12/2569 08:00:00")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("20260000001 (12/12/2569)")), qPrintable(output));

    QCOMPARE(run({QStringLiteral("--restore"), copy, QStringLiteral("--database"), path}, &output), 0);
    // Restoring moves the current file aside under a shop-replaced- name, reports that path, and
    // leaves exactly one such file.
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("shop-replaced-*.db")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QVERIFY2(output.contains(dir.filePath(aside.first())), qPrintable(output));
    OpenDatabase(path, QString());
    // Only statement 1 remains, so the file now matches the copy.
    QCOMPARE(SelectValue(QStringLiteral("Select group_concat(StmID) From Statement")).toString(),
             QStringLiteral("20260000001"));
    CloseDatabase();
}

void TestCommandLine::restoreRefusesATextFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shop.db"));
    QCOMPARE(run({QStringLiteral("--create-database"), path}), 0);
    const QString text = dir.filePath(QStringLiteral("notes.db"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a copy at all");
    file.close();
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    QString output;
    QVERIFY(run({QStringLiteral("--restore"), text, QStringLiteral("--database"), path}, &output) != 0);
    // A file that is not a database is refused with a Thai message followed by its path. The
    // folder listing shows that nothing was added or renamed.
    QVERIFY2(output.startsWith(QStringLiteral("ไฟล์นี้ไม่ใช่ฐานข้อมูลของโปรแกรม Brimvale\n") + text),
             qPrintable(output));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
}

namespace {

// The newest row of the record of the file at `path`: its action and operator, and what it says.
QStringList newestRecordRow(const QString& path)
{
    // Gives an empty list if the file cannot be opened or the query yields no row. Callers check
    // for size 3 to tell a found row from that case.
    QStringList row;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("record"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral(
                    "Select LogAction, LogOperator, LogAfter From AuditLog Order By LogID Desc Limit 1")) &&
                query.next())
                row = QStringList{query.value(0).toString(), query.value(1).toString(),
                                  query.value(2).toString()};
            query.finish();
            db.close();
        }
    }
    // The connection is removed only after the block has dropped the handles that use it.
    QSqlDatabase::removeDatabase(QStringLiteral("record"));
    return row;
}

void addOwnerAndStaff(const QString& path)
{
    OpenDatabase(path, QString());
    // Accounts::create answers nullopt on success. Each account adds one row to the record, so the
    // verify test below expects two.
    QCOMPARE(Accounts::create(CounterConnection(), QStringLiteral("boss"), QStringLiteral("boss-secret"),
                              Role::Owner),
             std::nullopt);
    QCOMPARE(Accounts::create(CounterConnection(), QStringLiteral("anne"), QStringLiteral("anne-secret"),
                              Role::Staff),
             std::nullopt);
    CloseDatabase();
}

} // namespace

void TestCommandLine::ownerCommandsAskTheOwner_data()
{
    QTest::addColumn<QString>("command"); // enrol, forget, copy, restore, or restore over an unreadable file
    QTest::addColumn<bool>("accounts");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QStringList>("recorded"); // the newest row afterwards: action, operator, what

    // Typed input is the user name, then the password, one per line. `wrong` pairs the owner's
    // name with the staff password.
    const QByteArray owner("boss\nboss-secret\n");
    const QByteArray staff("anne\nanne-secret\n");
    const QByteArray wrong("boss\nanne-secret\n");
    const QStringList asOwner{QStringLiteral("boss")};
    // Without accounts nobody is asked, and the operator field of the record stays empty.
    QTest::newRow("enrol, no accounts")
        << "enrol" << false << QByteArray() << true << QStringList{QStringLiteral("enrolstation"), QString()};
    QTest::newRow("enrol, owner") << "enrol" << true << owner << true
                                  << QStringList{QStringLiteral("enrolstation"), QStringLiteral("boss")};
    // A refusal is recorded with the user who asked and, here, the refused command line as the
    // third field.
    QTest::newRow("enrol, staff") << "enrol" << true << staff << false
                                  << QStringList{QStringLiteral("refused"), QStringLiteral("anne"),
                                                 QStringLiteral("--enrol-station 5")};
    // With nothing typed, the prompt meets the end of input, and the command is refused with no
    // operator.
    QTest::newRow("enrol, nothing typed")
        << "enrol" << true << QByteArray() << false << QStringList{QStringLiteral("refused"), QString()};
    QTest::newRow("forget, owner") << "forget" << true << owner << true
                                   << QStringList{QStringLiteral("forgetstation"), QStringLiteral("boss")};
    QTest::newRow("forget, wrong password") << "forget" << true << wrong << false
                                            << QStringList{QStringLiteral("refused"), QStringLiteral("boss"),
                                                           QStringLiteral("--forget-station 5")};
    QTest::newRow("copy, no accounts")
        << "copy" << false << QByteArray() << true << QStringList{QStringLiteral("copydatabase"), QString()};
    QTest::newRow("copy, owner") << "copy" << true << owner << true
                                 << QStringList{QStringLiteral("copydatabase"), QStringLiteral("boss")};
    QTest::newRow("copy, staff") << "copy" << true << staff << false
                                 << QStringList{QStringLiteral("refused"), QStringLiteral("anne")};
    QTest::newRow("restore, owner") << "restore" << true << owner << true
                                    << QStringList{QStringLiteral("restore"), QStringLiteral("boss")};
    QTest::newRow("restore, staff") << "restore" << true << staff << false
                                    << QStringList{QStringLiteral("refused"), QStringLiteral("anne")};
    // Over an unreadable file, the login is checked against the accounts in the copy being
    // restored. The copy's owner may restore. For staff the file stays unreadable, so no record
    // can be read and none is compared.
    QTest::newRow("restore over an unreadable file, owner of the copy")
        << "unreadable" << true << owner << true
        << QStringList{QStringLiteral("restore"), QStringLiteral("boss")};
    QTest::newRow("restore over an unreadable file, staff of the copy")
        << "unreadable" << true << staff << false << QStringList();
}

void TestCommandLine::ownerCommandsAskTheOwner()
{
    QFETCH(QString, command);
    QFETCH(bool, accounts);
    QFETCH(QByteArray, typed);
    QFETCH(bool, done);
    QFETCH(QStringList, recorded);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shop.db"));
    QCOMPARE(run({QStringLiteral("--create-database"), path}), 0);
    const QString bundle = dir.filePath(QStringLiteral("com-05"));
    // For forget, station 5 is enrolled first. No account exists yet, so no login is asked.
    if (command == QLatin1String("forget"))
        QCOMPARE(run({QStringLiteral("--enrol-station"), QStringLiteral("5"), QStringLiteral("--out"), bundle,
                      QStringLiteral("--database"), path}),
                 0);
    if (accounts)
        addOwnerAndStaff(path);
    QString copy;
    if (command.startsWith(QLatin1String("restore")) || command == QLatin1String("unreadable"))
        QCOMPARE(Backups::writeRoutine(path, QDateTime(QDate(2026, 12, 12), QTime(8, 0)), &copy), QString());
    if (command == QLatin1String("unreadable")) {
        // The live file is overwritten with plain text.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a database any more");
    }
    const QString target = dir.filePath(QStringLiteral("copy.db"));
    QStringList arguments;
    QString recordedIn = path;
    if (command == QLatin1String("enrol"))
        arguments = {QStringLiteral("--enrol-station"), QStringLiteral("5"), QStringLiteral("--out"), bundle};
    else if (command == QLatin1String("forget"))
        arguments = {QStringLiteral("--forget-station"), QStringLiteral("5")};
    else if (command == QLatin1String("copy"))
        arguments = {QStringLiteral("--copy-database"), path, target};
    else
        arguments = {QStringLiteral("--restore"), copy};
    // A copy takes no --database. When the copy is made, its record is read from the new file; a
    // refused copy leaves its record in the source.
    if (command != QLatin1String("copy"))
        arguments << QStringLiteral("--database") << path;
    else if (done)
        recordedIn = target;

    QString output;
    const int status = run(arguments, &output, typed);
    // Success must exit 0. A refusal must exit above 0, which rules out the -1 of a crash or
    // timeout.
    QVERIFY2(done ? status == 0 : status > 0, qPrintable(output));
    // The Thai word for password appears exactly when accounts exist, that is, only when a login
    // is asked.
    QCOMPARE(output.contains(QStringLiteral("รหัสผ่าน")), accounts);
    // The password is never shown back.
    QVERIFY2(!output.contains(QStringLiteral("secret")), qPrintable(output));
    if (!done) {
        // A refusal names either a wrong login or the owner-only rule, and leaves neither a copy
        // nor a replaced file.
        QVERIFY2(output.contains(Accounts::WrongLogin) || output.contains(QStringLiteral("เฉพาะเจ้าของร้าน")),
                 qPrintable(output));
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("shop-replaced-*")}, QDir::Files), QStringList());
    }
    if (recorded.isEmpty())
        return;
    const QStringList newest = newestRecordRow(recordedIn);
    QVERIFY2(newest.size() == 3, qPrintable(output));
    // The action and operator are always compared; the third field only when the case gives one.
    QCOMPARE(newest.mid(0, 2), recorded.mid(0, 2));
    if (recorded.size() > 2)
        QCOMPARE(newest.at(2), recorded.at(2));
}

void TestCommandLine::verifyBooksSaysWhatItFound()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shop.db"));
    QCOMPARE(run({QStringLiteral("--create-database"), path}), 0);
    addOwnerAndStaff(path);
    QString output;
    QCOMPARE(run({QStringLiteral("--verify-books"), QStringLiteral("--database"), path}, &output), 0);
    // The summary counts the two rows that the accounts made. Its last word is taken as the head
    // of the record and passed back with --head, and that check must also pass.
    QVERIFY2(output.startsWith(QStringLiteral("บัญชีตรงกับบันทึกการทำงานทั้งหมด (2 แถว)")), qPrintable(output));
    const QString head = output.trimmed().section(QLatin1Char(' '), -1);
    QCOMPARE(run({QStringLiteral("--verify-books"), QStringLiteral("--head"), head,
                  QStringLiteral("--database"), path},
                 &output),
             0);

    // The first account's row taken out behind the guard's back.
    OpenDatabase(path, QString());
    // The guard trigger's SQL is saved and the trigger dropped, so the oldest row can be deleted.
    // The same SQL then runs again, so the guard is back while the chain is broken.
    const QString guard =
        SelectValue(QStringLiteral("Select sql From sqlite_master Where name = 'AuditLogKeepDelete'"))
            .toString();
    ExecuteSql(QStringLiteral("Drop Trigger AuditLogKeepDelete"));
    ExecuteSql(QStringLiteral("Delete From AuditLog Where LogID = (Select Min(LogID) From AuditLog)"));
    ExecuteSql(guard);
    CloseDatabase();
    // Verification now exits 1, names the first row that does not match, and shows that row's
    // action title, the account addition. Given the earlier head, it fails too.
    QCOMPARE(run({QStringLiteral("--verify-books"), QStringLiteral("--database"), path}, &output), 1);
    QVERIFY2(output.contains(QStringLiteral("แถวแรกที่ไม่ตรง")), qPrintable(output));
    QVERIFY2(output.contains(AuditLog::title(AuditLog::Action::AccountAdd)), qPrintable(output));
    QCOMPARE(run({QStringLiteral("--verify-books"), QStringLiteral("--head"), head,
                  QStringLiteral("--database"), path},
                 &output),
             1);
}

void TestCommandLine::commandsSpeakThai_data()
{
    // In the arguments DB stands for an existing database, NEW for a file not there yet.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("begins");
    const QString db = QStringLiteral("DB");
    const QString fresh = QStringLiteral("NEW");
    QTest::newRow("create") << QStringList{QStringLiteral("--create-database"), fresh} << true
                            << QStringLiteral("สร้างฐานข้อมูลของร้านเรียบร้อยแล้ว\n") + fresh;
    QTest::newRow("create over a file")
        << QStringList{QStringLiteral("--create-database"), db} << false << QStringLiteral("มีไฟล์ ") + db;
    QTest::newRow("copy") << QStringList{QStringLiteral("--copy-database"), db, fresh} << true
                          << QStringLiteral("คัดลอกข้อมูลของร้านเรียบร้อยแล้ว");
    QTest::newRow("copy to nowhere") << QStringList{QStringLiteral("--copy-database"), db} << false
                                     << QStringLiteral("คำสั่ง --copy-database");
    QTest::newRow("list, none yet") << QStringList{QStringLiteral("--list-backups"),
                                                   QStringLiteral("--database"), db}
                                    << true << QStringLiteral("ยังไม่มีไฟล์สำรอง");
    QTest::newRow("restore a missing copy")
        << QStringList{QStringLiteral("--restore"), fresh, QStringLiteral("--database"), db} << false
        << QStringLiteral("ไม่พบไฟล์สำรอง\n") + fresh;
    QTest::newRow("restore without a copy")
        << QStringList{QStringLiteral("--database"), db, QStringLiteral("--restore")} << false
        << QStringLiteral("ตัวเลือก --restore");
    QTest::newRow("mistyped option") << QStringList{QStringLiteral("--restor"), db} << false
                                     << QStringLiteral("ไม่รู้จักตัวเลือก --restor");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << true
                          << QStringLiteral("วิธีใช้: brimvale [ตัวเลือก]\n");
    // OUT stands for the folder of the bundle.
    QTest::newRow("enrol") << QStringList{QStringLiteral("--enrol-station"), QStringLiteral("3"),
                                          QStringLiteral("--out"),           QStringLiteral("OUT"),
                                          QStringLiteral("--database"),      db}
                           << true << QStringLiteral("ลงทะเบียนเครื่อง com-03 แล้ว");
    // Station 21 is refused with a message giving the range 01 to 20 for this shop. Text that is
    // no number gets the range 01 to 54.
    QTest::newRow("enrol beyond the shop's stations")
        << QStringList{QStringLiteral("--enrol-station"), QStringLiteral("21"),
                       QStringLiteral("--out"),           QStringLiteral("OUT"),
                       QStringLiteral("--database"),      db}
        << false << QStringLiteral("ร้านนี้มีเครื่อง 20 เครื่อง หมายเลขเครื่องต้องอยู่ระหว่าง 01 ถึง 20");
    QTest::newRow("enrol no station") << QStringList{QStringLiteral("--enrol-station"), QStringLiteral("x"),
                                                     QStringLiteral("--database"), db}
                                      << false << QStringLiteral("หมายเลขเครื่องต้องอยู่ระหว่าง 01 ถึง 54");
    QTest::newRow("forget one never enrolled")
        << QStringList{QStringLiteral("--forget-station"), QStringLiteral("4"), QStringLiteral("--database"),
                       db}
        << false << QStringLiteral("เครื่อง com-04 ไม่ได้ลงทะเบียนไว้");
    // Serving stations is refused when the database is a file.
    QTest::newRow("serve stations of a file")
        << QStringList{QStringLiteral("--serve-stations"), QStringLiteral("--database"), db} << false
        << QStringLiteral("ร้านที่ใช้ไฟล์ฐานข้อมูล");
    QTest::newRow("verify the books")
        << QStringList{QStringLiteral("--verify-books"), QStringLiteral("--database"), db} << true
        << QStringLiteral("บัญชีตรงกับบันทึกการทำงานทั้งหมด");
}

void TestCommandLine::commandsSpeakThai()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, succeeds);
    QFETCH(QString, begins);
    QTemporaryDir dir;
    // Thai letters in the database name check that the program prints paths as given.
    const QString db = dir.filePath(QStringLiteral("ร้าน.db"));
    const QString fresh = dir.filePath(QStringLiteral("new.db"));
    QCOMPARE(run({QStringLiteral("--create-database"), db}), 0);
    // Placeholders in the arguments become real paths. In the expected opening only DB and NEW
    // occur, so only those are replaced there.
    arguments.replaceInStrings(QStringLiteral("DB"), db)
        .replaceInStrings(QStringLiteral("NEW"), fresh)
        .replaceInStrings(QStringLiteral("OUT"), dir.filePath(QStringLiteral("com-03")));
    begins.replace(QStringLiteral("DB"), db).replace(QStringLiteral("NEW"), fresh);

    QString output;
    const int status = run(arguments, &output);
    QVERIFY2(succeeds ? status == 0 : status > 0, qPrintable(output));
    QVERIFY2(output.startsWith(begins), qPrintable(output));
    // Nothing English but the names of the programs, their options and their files, the
    // placeholders of the help and the commands to type at a station.
    QString words = output;
    // The removals run in order: paths under the temporary folder, any token holding / . = ~ * _ <
    // > (such as <path> or shop.db), options like --database, and the listed names. Two Latin
    // letters in a row left after that count as English. For example, a line reading 'ไฟล์
    // shop.db' loses shop.db and passes, while a leftover word 'backup' fails.
    words.remove(QRegularExpression(QRegularExpression::escape(dir.path()) + QStringLiteral("\\S*")));
    words.remove(QRegularExpression(QStringLiteral("\\S*[/.=~*_<>]\\S*")));
    words.remove(QRegularExpression(QStringLiteral("(^|\\s)--?[a-z][a-z-]*")));
    words.remove(QRegularExpression(QStringLiteral("\\b(brimvale-station|brimvale|Brimvale|PostgreSQL|pg_"
                                                   "dump|libpq|com-NN|com-\\d\\d|sudo|apt-get|install|"
                                                   "systemctl enable)\\b")));
    QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))),
             qPrintable(output + QStringLiteral("\n---\n") + words));
}

void TestCommandLine::firstStartMakesTheUsersDatabaseAndItsCopy()
{
    const QString executable = QStringLiteral(BRIMVALE_EXECUTABLE);
    // With a Brimvale.db beside the built program, the test skips, since its checks are all on the
    // data folder under HOME.
    if (QFileInfo::exists(QFileInfo(executable).absoluteDir().filePath(QStringLiteral("Brimvale.db"))))
        QSKIP("a portable Brimvale.db lies beside the built program");
    UsualUmask umask;
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME points at an empty folder and XDG_DATA_HOME is removed, so the data folder is
    // ~/.local/share/brimvale under it.
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.remove(QStringLiteral("XDG_DATA_HOME"));

    // Made as delivered, then copied once the board is up; nobody else may read any of it.
    const QString data = QDir(home.path()).filePath(QStringLiteral(".local/share/brimvale"));
    const QStringList copies = runUntilCopied({}, environment, data + QStringLiteral("/backups"));
    QCOMPARE(copies.size(), 1);
    QVERIFY(QFileInfo::exists(data + QStringLiteral("/Brimvale.db")));
    // Folders must be 700 and files 600, so only the owner may enter or read them.
    QCOMPARE(modeOf(data), QStringLiteral("700"));
    QCOMPARE(modeOf(data + QStringLiteral("/Brimvale.db")), QStringLiteral("600"));
    QCOMPARE(modeOf(data + QStringLiteral("/backups")), QStringLiteral("700"));
    QCOMPARE(modeOf(data + QStringLiteral("/backups/") + copies.first()), QStringLiteral("600"));
    OpenDatabase(data + QStringLiteral("/Brimvale.db"), QString());
    QCOMPARE(SelectValue(QStringLiteral("Select count(*) From Computer")).toInt(), 54);
    CloseDatabase();
}

void TestCommandLine::createDatabaseOnServerOnceThenTheProgramOpensIt()
{
    if (TestDatabase::serverAddress().isEmpty())
        QSKIP("BRIMVALE_TEST_POSTGRES is not set");
    // The process id in the name keeps runs on the same server apart.
    const QString name = QStringLiteral("brimvale_cli_%1").arg(QCoreApplication::applicationPid());
    QVERIFY(TestDatabase::onMaintenance(QStringLiteral("CREATE DATABASE %1").arg(name)));
    const QString address = TestDatabase::serverDatabase(name);
    QString output;
    QCOMPARE(run({QStringLiteral("--create-database"), address}, &output), 0);
    QVERIFY2(output.contains(QStringLiteral("สร้างฐานข้อมูลของร้านบนเซิร์ฟเวอร์เรียบร้อยแล้ว")), qPrintable(output));

    // A second time the database holds tables: refused, nothing written twice.
    QVERIFY(run({QStringLiteral("--create-database"), address}, &output) != 0);
    QVERIFY2(output.contains(QStringLiteral("ฐานข้อมูลนี้มีตารางอยู่แล้ว")), qPrintable(output));
    // The refusal names the address it was given.
    QVERIFY2(output.contains(address), qPrintable(output));

    // The program itself starts on it: its start-up writes the shop's settings row.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(BRIMVALE_EXECUTABLE), {QStringLiteral("--database"), address});
    QVERIFY(program.waitForStarted());
    OpenDatabase(address, QString());
    QElapsedTimer waited;
    waited.start();
    int settingsRows = 0;
    // Polls through the test's own connection until the settings row appears, for up to a minute
    // or until the program exits.
    while (settingsRows == 0 && waited.elapsed() < 60000 && program.state() == QProcess::Running) {
        QThread::msleep(50);
        settingsRows = SelectValue(QStringLiteral("Select count(*) From CafeSetup")).toInt();
    }
    program.kill();
    program.waitForFinished();
    QCOMPARE(settingsRows, 1);
    QCOMPARE(SelectValue(QStringLiteral("Select count(*) From Computer")).toInt(), 54);
    QCOMPARE(SelectValue(QStringLiteral("Select count(*) From MemberType Where MemTypeID = '00'")).toInt(),
             1);
    CloseDatabase();
    // WITH (FORCE) ends any session still attached, which DROP DATABASE would otherwise refuse.
    QVERIFY(TestDatabase::onMaintenance(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name)));
}

void TestCommandLine::createDatabaseNamesAMissingServerDatabase()
{
    if (TestDatabase::serverAddress().isEmpty())
        QSKIP("BRIMVALE_TEST_POSTGRES is not set");
    // The address names a database that was never created, so the program must say it is missing.
    const QString address = TestDatabase::serverDatabase(QStringLiteral("brimvale_mistyped"));
    QString output;
    QVERIFY(run({QStringLiteral("--create-database"), address}, &output) != 0);
    QVERIFY2(output.startsWith(QStringLiteral("ไม่พบฐานข้อมูลนี้บนเซิร์ฟเวอร์ PostgreSQL\n") + address),
             qPrintable(output));
}

// Copies and restores are of a file; a server address gets a plain refusal, and no file appears.
void TestCommandLine::fileCommandsRefuseAServerAddress()
{
    QTemporaryDir dir;
    // A host= and dbname= address is taken as a server address, here with the temporary folder as
    // its host. The last check shows that nothing, not even a copy or a replaced file, appears in
    // that folder.
    const QString address = QStringLiteral("host=%1 dbname=shop").arg(dir.path());
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--list-backups"), QStringLiteral("--database"), address},
          QStringList{QStringLiteral("--restore"), dir.filePath(QStringLiteral("copy.db")),
                      QStringLiteral("--database"), address}}) {
        QString output;
        QVERIFY(run(arguments, &output) != 0);
        QVERIFY2(output.startsWith(QStringLiteral("คำสั่งนี้ใช้กับไฟล์ฐานข้อมูลเท่านั้น")), qPrintable(output));
        QVERIFY2(output.contains(address), qPrintable(output));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestCommandLine::madeFilesAreTheOwnersAlone()
{
    UsualUmask umask;
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("shop.db"));
    const QString copied = dir.filePath(QStringLiteral("shop-copy.db"));
    QCOMPARE(run({QStringLiteral("--create-database"), made}), 0);
    QString output;
    QVERIFY2(run({QStringLiteral("--copy-database"), made, copied}, &output) == 0, qPrintable(output));
    // Both the created and the copied file must be 600.
    QCOMPARE(modeOf(made), QStringLiteral("600"));
    QCOMPARE(modeOf(copied), QStringLiteral("600"));
}

void TestCommandLine::startNarrowsWiderFiles_data()
{
    QTest::addColumn<bool>("ownFolder");
    QTest::addColumn<QString>("folderMode");
    // The program's own folder is narrowed to 700. A folder named by --database keeps its 755.
    QTest::newRow("the program's own folder") << true << QStringLiteral("700");
    QTest::newRow("a folder given with --database") << false << QStringLiteral("755");
}

// Files an older version made readable by everyone are the owner's alone once the program starts.
void TestCommandLine::startNarrowsWiderFiles()
{
    QFETCH(bool, ownFolder);
    QFETCH(QString, folderMode);
    const QString executable = QStringLiteral(BRIMVALE_EXECUTABLE);
    if (ownFolder &&
        QFileInfo::exists(QFileInfo(executable).absoluteDir().filePath(QStringLiteral("Brimvale.db"))))
        QSKIP("a portable Brimvale.db lies beside the built program");
    UsualUmask umask;
    QTemporaryDir home;
    const QString data = QDir(home.path()).filePath(QStringLiteral(".local/share/brimvale"));
    const QString path = data + QStringLiteral("/Brimvale.db");
    const QString backups = data + QStringLiteral("/backups");
    // The older copy's name falls outside runUntilCopied's Brimvale-2*.db pattern, so the count of
    // 1 below is the program's new copy.
    const QString older = backups + QStringLiteral("/Brimvale-19991231-080000.db");
    const QString replaced = data + QStringLiteral("/Brimvale-replaced-19991231-090000.db");
    const QString notes = data + QStringLiteral("/notes.txt");
    QVERIFY(QDir().mkpath(backups));
    QCOMPARE(run({QStringLiteral("--create-database"), path}), 0);
    QVERIFY(QFile::copy(path, older));
    QVERIFY(QFile::copy(path, replaced));
    QVERIFY(QFile(notes).open(QIODevice::WriteOnly));
    // Every file is widened to 644 and both folders to 755 before the start.
    for (const QString& file : {path, older, replaced, notes})
        QVERIFY(setMode(file, 0644));
    QVERIFY(setMode(data, 0755));
    QVERIFY(setMode(backups, 0755));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    const QStringList arguments = ownFolder ? QStringList() : QStringList{QStringLiteral("--database"), path};
    QCOMPARE(runUntilCopied(arguments, environment, backups).size(), 1);

    QCOMPARE(modeOf(data), folderMode);
    QCOMPARE(modeOf(path), QStringLiteral("600"));
    QCOMPARE(modeOf(backups), QStringLiteral("700"));
    QCOMPARE(modeOf(older), QStringLiteral("600"));
    QCOMPARE(modeOf(replaced), QStringLiteral("600"));
    // Not the program's: left as the operator keeps it.
    QCOMPARE(modeOf(notes), QStringLiteral("644"));
}

// What the desktop's menus show of the program, in Thai beside the English.
void TestCommandLine::desktopEntryInThai()
{
    QFile file(QStringLiteral(BRIMVALE_DESKTOP_ENTRY));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QHash<QString, QString> entry;
    // A line whose = comes after at least one character is split at its first =; other lines are
    // skipped.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype at = line.indexOf('=');
        if (at > 0)
            entry.insert(QString::fromUtf8(line.left(at)), QString::fromUtf8(line.mid(at + 1)));
    }
    // The Thai block used here runs from U+0E01 to U+0E5B. Each Thai text must hold at least one
    // such letter and must not use the spelling tested just below.
    const QRegularExpression thai(QStringLiteral("[\\x{0E01}-\\x{0E5B}]"));
    for (const QString& key : {QStringLiteral("Name"), QStringLiteral("Comment")}) {
        QVERIFY2(!entry.value(key).isEmpty(), qPrintable(key));
        const QString text = entry.value(key + QStringLiteral("[th]"));
        QVERIFY2(text.contains(thai), qPrintable(key));
        QVERIFY2(!text.contains(QStringLiteral("อินเตอร์เน็ต")), qPrintable(text));
    }
}

// The owner enrols the shop's first station on the command line while the counter runs: the
// counter's own station service takes it up without being started again.
void TestCommandLine::enrolWhileTheCounterRuns()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shop.db"));
    QCOMPARE(run({QStringLiteral("--create-database"), path}), 0);
    quint16 port = 0;
    {
        // The probe takes a port that is free now and closes at the end of the block, so the
        // counter can listen on it.
        QTcpServer probe; // a port free now, for the service the settings describe
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    OpenDatabase(path, QString());
    // The counter's station service is set to that local port before the counter starts.
    StationLinkSettings settings = LoadStationLinkSettings(CounterConnection());
    settings.address = QStringLiteral("127.0.0.1");
    settings.port = port;
    SaveStationLinkSettings(CounterConnection(), settings);
    CloseDatabase();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess counter;
    counter.setProcessEnvironment(environment);
    counter.start(QStringLiteral(BRIMVALE_EXECUTABLE), {QStringLiteral("--database"), path});
    QVERIFY(counter.waitForStarted());
    // Its start is over once the day's copy is written.
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(dir.filePath(QStringLiteral("backups"))).isEmpty(), 60000);

    // The bundle goes to a folder that does not exist yet.
    const QString out = dir.filePath(QStringLiteral("usb/com-03"));
    QString said;
    QCOMPARE(run({QStringLiteral("--enrol-station"), QStringLiteral("3"), QStringLiteral("--out"), out,
                  QStringLiteral("--database"), path},
                 &said),
             0);
    // The Thai reply says no restart is needed.
    QVERIFY2(said.contains(QStringLiteral("ไม่ต้องปิดแล้วเปิดใหม่")), qPrintable(said));
    const auto bundle = StationBundle::load(out);
    QVERIFY(bundle);
    // The bundle carries the port the counter listens on.
    QCOMPARE(bundle->port, port);
    // The station tries as a real one does, again and again.
    std::unique_ptr<TestStation> station;
    // Each try opens a new station if there is none, if it closed, or if its socket is
    // unconnected. It returns true once a state message has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (station && station->last())
                return true;
            if (!station || station->closed ||
                station->socket().state() == QAbstractSocket::UnconnectedState) {
                station = std::make_unique<TestStation>(bundle->clientConfiguration());
                station->open(port);
            }
            return false;
        }(),
        30000);
    // The counter reports station 3 as free, and its certificate is the one pinned in the bundle.
    QCOMPARE(station->last()->station, 3);
    QCOMPARE(station->last()->use, StationState::Use::Free);
    QVERIFY(bundle->pinned(station->socket().sslConfiguration().peerCertificate()));
    station.reset();
    counter.kill();
    counter.waitForFinished();
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
