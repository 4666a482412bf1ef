#include "domain/members.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/datasource.h"
#include "store/dbvalues.h"
#include "store/engine.h"
#include "store/instancelock.h"
#include "store/schema.h"
#include "support/testdatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlQuery>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <optional>

namespace {
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

class TestData : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void deliveredDatabase();
    void createRefusesAnExistingFile();
    void openRefuses_data();
    void openRefuses();
    void openSetsDurableJournal();
    void readOnlyFileFailsOnFirstWrite();
    void boundValuesKeepTextAsTyped_data();
    void boundValuesKeepTextAsTyped();
    void transactionIsAllOrNothing();
    void failingStatementRaisesDatabaseError();
    void statementRunAgainTakesOnlyItsOwnValues();
    void rentalViews();
    void firstVersionIsBroughtUpToDateInPlace();
    void storedMoments_data();
    void storedMoments();
    void dataSourceRegistration();
    void dataSourceReadableByIsql();
    void serverDataSourceReadableByIsql();
    void serverDataSource_data();
    void serverDataSource();
    void secondInstanceIsRefused();
    void engineOfAddress_data();
    void engineOfAddress();
    void addressWithPasswordIsRefused_data();
    void addressWithPasswordIsRefused();
    void serverRefuses_data();
    void serverRefuses();
    void stoppedWritingStillReads();
    void writeTransactionTakesTheServersWriterLock();
    void serverAmountsReadBackExactly();
    void wholeBookWorkOutlastsTheStatementLimit();
};

// Features of a database file, or of a database on a server, skipped by the other variant.
#define SQLITE_FILE_ONLY(why)                                                                                \
    if (TestDatabase::onServer())                                                                            \
    QSKIP(why)
#define SERVER_ONLY()                                                                                        \
    if (!TestDatabase::onServer())                                                                           \
    QSKIP("runs in the PostgreSQL variant of this test")

void TestData::init()
{
    // Closing the shared connection while a query still holds it would leave it half open.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("still in use")));
}

void TestData::deliveredDatabase()
{
    TestDatabase db;
    QCOMPARE(db.count(QStringLiteral("Computer")), 54);
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComRecSts = '0'")), 54);
    QCOMPARE(SelectValue(QStringLiteral("Select min(ComID) || '-' || max(ComID) From Computer")).toString(),
             QStringLiteral("01-54"));
    QCOMPARE(db.count(QStringLiteral("CafeSetup")), 0);
    QSqlQuery type = OpenRecordset(QStringLiteral("Select MemTypeID, MemTypeDesc, MemRentAmt, MemMinRentAmt From MemberType"));
    QVERIFY(type.next());
    QCOMPARE(type.value(0).toString(), QStringLiteral("00"));
    QCOMPARE(type.value(1).toString(), QStringLiteral("ทั่วไป"));
    QCOMPARE(Money::fromVariant(type.value(2)), Money::fromBaht(20));
    QCOMPARE(Money::fromVariant(type.value(3)), Money());
    QVERIFY(!type.next());
    if (TestDatabase::onServer()) {
        QCOMPARE(SelectValue(QStringLiteral("Select Version From SchemaVersion")).toInt(),
                 Schema::CurrentVersion);
        for (const QString& view : {QStringLiteral("qStmn1"), QStringLiteral("qStmnDel")})
            QCOMPARE(db.count(QStringLiteral("pg_views"), QStringLiteral("viewname = lower(?)"), {view}), 1);
        return;
    }
    QCOMPARE(SelectValue(QStringLiteral("PRAGMA user_version")).toInt(), Schema::CurrentVersion);
    for (const QString& view : {QStringLiteral("qStmn1"), QStringLiteral("qStmnDel")})
        QCOMPARE(db.count(QStringLiteral("sqlite_master"), QStringLiteral("type = 'view' And name = ?"), {view}), 1);
}

void TestData::createRefusesAnExistingFile()
{
    SQLITE_FILE_ONLY("a database file");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shop.db"));
    writeFile(path, "operator's data");
    QVERIFY_THROWS_EXCEPTION(DatabaseError, Schema::createDeliveredDatabase(path));
    QCOMPARE(readAll(path), QByteArray("operator's data"));
}

// A file made with SQLite itself: `statements` run on a fresh file.
QByteArray sqliteFile(const QStringList& statements)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("made.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            for (const QString& statement : statements)
                query.exec(statement);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
    return readAll(path);
}

// The delivered database changed by one statement.
QByteArray deliveredWith(const QString& statement)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("made.db"));
    Schema::createDeliveredDatabase(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(path);
        if (db.open())
            QSqlQuery(db).exec(statement);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
    return readAll(path);
}

void TestData::openRefuses_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("fault");
    QTest::newRow("missing file") << QByteArray() << false << int(DatabaseFault::Missing);
    QTest::newRow("not a database") << QByteArray("just some text, not SQLite") << true << int(DatabaseFault::NotADatabase);
    QTest::newRow("empty file") << QByteArray("") << true << int(DatabaseFault::NotADatabase);
    QByteArray damaged("SQLite format 3");
    damaged.append('\0');
    damaged.append(QByteArray(4080, '\x5a'));
    QTest::newRow("damaged header") << damaged << true << int(DatabaseFault::Damaged);
    QTest::newRow("another program's SQLite file")
        << sqliteFile({QStringLiteral("CREATE TABLE notes (body TEXT)"), QStringLiteral("INSERT INTO notes VALUES ('x')")})
        << true << int(DatabaseFault::NotADatabase);
    QTest::newRow("newer program's database")
        << deliveredWith(QStringLiteral("PRAGMA user_version = %1").arg(Schema::CurrentVersion + 1)) << true
        << int(DatabaseFault::NewerVersion);
    QTest::newRow("table missing") << deliveredWith(QStringLiteral("DROP TABLE StatementDelete")) << true
                                   << int(DatabaseFault::TableMissing);
}

void TestData::openRefuses()
{
    SQLITE_FILE_ONLY("refusals of a database file");
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(int, fault);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ร้าน 1/Brimvale.db"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (exists)
        writeFile(path, content);
    try {
        OpenDatabase(path, QString());
        QFAIL("the file was opened");
    } catch (const DatabaseError& error) {
        QCOMPARE(int(error.fault()), fault);
        // The path as the operator types it, never an internal address.
        QVERIFY2(error.message().contains(path), qPrintable(error.message()));
        QVERIFY2(!error.message().contains(QLatin1String("file:")), qPrintable(error.message()));
    }
    QVERIFY(!IsDatabaseOpen());
    QCOMPARE(QFile::exists(path), exists);
    if (exists)
        QCOMPARE(readAll(path), content);
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
             exists ? QStringList{QStringLiteral("Brimvale.db")} : QStringList());
}

void TestData::firstVersionIsBroughtUpToDateInPlace()
{
    SQLITE_FILE_ONLY("migrations of older files");
    TestDatabase db;
    // The file as the first version left it: what later versions add taken away again.
    TestDatabase::takeAwayVersions8To10();
    for (const QString& statement : {QStringLiteral("Drop Trigger StatementDayInsert"),
                                     QStringLiteral("Drop Trigger StatementDayDelete"),
                                     QStringLiteral("Drop Trigger StatementDayUpdate"),
                                     QStringLiteral("Drop Table StatementDay"),
                                     QStringLiteral("Drop Index StatementByDateTimeOut"),
                                     QStringLiteral("Drop Index StatementByTimeIn"),
                                     QStringLiteral("Drop Index StatementByTimeOut"),
                                     QStringLiteral("Drop Trigger MemberNameOrderInsert"),
                                     QStringLiteral("Drop Trigger MemberNameOrderDelete"),
                                     QStringLiteral("Drop Trigger MemberNameOrderUpdate"),
                                     QStringLiteral("Drop Table MemberNameIndex"),
                                     QStringLiteral("Drop Table MemberNameOrder"),
                                     QStringLiteral("Drop Index MemberByCode"),
                                     QStringLiteral("Drop Table CounterSetup"),
                                     QStringLiteral("Drop Table StatementPayment"),
                                     QStringLiteral("Drop Table CashUp"),
                                     QStringLiteral("Drop Table StatementHour"),
                                     QStringLiteral("Drop Table StatementStation"),
                                     QStringLiteral("Drop Table MemberNameGram"),
                                     QStringLiteral("Drop Trigger StatementPaymentDelete"),
                                     QStringLiteral("Drop Trigger StatementSumsInsert"),
                                     QStringLiteral("Drop Trigger StatementSumsDelete"),
                                     QStringLiteral("Drop Trigger StatementSumsUpdate"),
                                     QStringLiteral("PRAGMA user_version = 1")})
        ExecuteSql(statement);
    db.addMember(QStringLiteral("00101"), QStringLiteral("มานี ใจดี"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00102"), QStringLiteral("ปิติ ใจดี"), QStringLiteral("01"));
    const QDateTime out(QDate(2005, 9, 21), QTime(10, 0));
    db.addStatement(QStringLiteral("20050000001"), QString(), QStringLiteral("ก"), out.addSecs(-3600), out, Money::fromBaht(20));
    db.addStatement(QStringLiteral("20050000002"), QString(), QStringLiteral("ข"), out.addSecs(-600), out.addSecs(60),
                    Money::fromUnits(125000), Money::fromUnits(2500));
    CloseDatabase();

    OpenDatabase(db.path(), QString());
    QCOMPARE(SelectValue(QStringLiteral("PRAGMA user_version")).toInt(), Schema::CurrentVersion);
    QSqlQuery day = OpenRecordset(QStringLiteral("Select StmDate, StmCount, MaxOfStmTimeOut, SumOfStmAmt, SumOfStmDiscAmt,"
                                                 " SumOfStmNetAmt From StatementDay"));
    QVERIFY(day.next());
    QCOMPARE(day.value(0).toString(), QStringLiteral("20050921"));
    QCOMPARE(day.value(1).toInt(), 2);
    QCOMPARE(day.value(2).toString(), toDbMoment(out.addSecs(60)));
    QCOMPARE(day.value(3).toLongLong(), 325000);
    QCOMPARE(day.value(4).toLongLong(), 2500);
    QCOMPARE(day.value(5).toLongLong(), 322500);
    QVERIFY(!day.next());
    // The members written before are found, in Thai order (ป before ม).
    const QList<FoundMember> found = Members::searchByName(CounterConnection(), QStringLiteral("ใจดี"));
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0).name, QStringLiteral("ปิติ ใจดี"));
    QCOMPARE(found.at(1).name, QStringLiteral("มานี ใจดี"));
    // The charts' sums start from the statements already there.
    QCOMPARE(SelectValue(QStringLiteral("Select StmHour || ' ' || StmCount || ' ' || SumOfStmNetAmt From StatementHour")).toString(),
             QStringLiteral("10 2 322500"));
    QCOMPARE(SelectValue(QStringLiteral("Select StmComID || ' ' || StmCount || ' ' || SumOfStmTimeUse From StatementStation"))
                 .toString(),
             QStringLiteral("01 2 71"));
    // Later writes keep them in step.
    db.addStatement(QStringLiteral("20050000003"), QString(), QStringLiteral("ค"), out, out.addSecs(120), Money::fromBaht(5));
    QCOMPARE(SelectValue(QStringLiteral("Select StmCount || ' ' || MaxOfStmTimeOut From StatementDay")).toString(),
             QStringLiteral("3 ") + toDbMoment(out.addSecs(120)));
}

void TestData::openSetsDurableJournal()
{
    SQLITE_FILE_ONLY("the journal of a database file");
    TestDatabase db;
    QCOMPARE(SelectValue(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    QCOMPARE(SelectValue(QStringLiteral("PRAGMA synchronous")).toInt(), 2); // FULL
}

void TestData::readOnlyFileFailsOnFirstWrite()
{
    SQLITE_FILE_ONLY("a read-only database file");
    if (::geteuid() == 0)
        QSKIP("file permissions do not bind the superuser");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Brimvale.db"));
    Schema::createDeliveredDatabase(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    try {
        OpenDatabase(path, QString());
        Transaction transaction;
        ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '1' Where ComID = '01'"));
        transaction.commit();
        QFAIL("a read-only database was written");
    } catch (const DatabaseError&) {
    }
    CloseDatabase();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    OpenDatabase(path, QString());
    QCOMPARE(SelectValue(QStringLiteral("Select count(*) From Computer Where ComRecSts = '1'")).toInt(), 0);
    CloseDatabase();
}

void TestData::boundValuesKeepTextAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("apostrophe") << "O'Brien'; Delete From Member; --";
    QTest::newRow("quotes") << "\"quoted\" and 'single'";
    QTest::newRow("percent and underscore") << "100%_sure";
    QTest::newRow("long Thai") << QString(QStringLiteral("นายสมชาย ใจดีมากเป็นพิเศษ ")).repeated(20).trimmed();
    QTest::newRow("empty") << QString();
}

void TestData::boundValuesKeepTextAsTyped()
{
    QFETCH(QString, text);
    TestDatabase db;
    db.addMember(QStringLiteral("00001"), text, QStringLiteral("00"));
    QCOMPARE(db.count(QStringLiteral("Member")), 1);
    const QVariant stored = SelectValue(QStringLiteral("Select MemName From Member Where MemName = ?"), {text});
    QVERIFY(!stored.isNull()); // an empty text is stored as text, never as NULL
    QCOMPARE(stored.toString(), text.isNull() ? QString::fromLatin1("") : text);
}

void TestData::transactionIsAllOrNothing()
{
    TestDatabase db;
    try {
        Transaction transaction;
        ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '1' Where ComID = '01'"));
        ExecuteSql(QStringLiteral("Insert Into Computer (ComID) Values ('01')")); // duplicate key
        transaction.commit();
        QFAIL("the duplicate key was accepted");
    } catch (const DatabaseError&) {
    }
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComRecSts = '1'")), 0);

    {
        Transaction transaction;
        ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '1' Where ComID = '02'"));
        transaction.commit();
    }
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComRecSts = '1'")), 1);
}

void TestData::failingStatementRaisesDatabaseError()
{
    TestDatabase db;
    QVERIFY_THROWS_EXCEPTION(DatabaseError, OpenRecordset(QStringLiteral("Select * From NoSuchTable")));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, ExecuteSql(QStringLiteral("Update NoSuchTable Set x = 1")));
    CloseDatabase();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, SelectValue(QStringLiteral("Select 1")));
}

void TestData::statementRunAgainTakesOnlyItsOwnValues()
{
    TestDatabase db;
    const QString name = QStringLiteral("Update Computer Set CustName = ? Where ComID = ?");
    ExecuteSql(name, {QStringLiteral("ก"), QStringLiteral("01")});
    ExecuteSql(name, {QStringLiteral("ข"), QStringLiteral("02")});
    // One value short: refused, not run with the station of the run before.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, ExecuteSql(name, {QStringLiteral("ค")}));
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("CustName = 'ค'")), 0);
    QCOMPARE(SelectValue(QStringLiteral("Select CustName From Computer Where ComID = ?"), {QStringLiteral("02")}).toString(),
             QStringLiteral("ข"));
    QCOMPARE(SelectValue(QStringLiteral("Select CustName From Computer Where ComID = ?"), {QStringLiteral("01")}).toString(),
             QStringLiteral("ก"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, SelectValue(QStringLiteral("Select CustName From Computer Where ComID = ?")));
}

void TestData::rentalViews()
{
    TestDatabase db;
    const QDateTime in(QDate(2005, 9, 21), QTime(14, 5, 30));
    db.addStatement(QStringLiteral("20050000001"), QStringLiteral("00012"), QStringLiteral("สมชาย"), in,
                    in.addSecs(95 * 60), Money::fromBaht(32), Money::fromBaht(2));
    db.addStatement(QStringLiteral("20050000002"), QString(), QStringLiteral("Walk-in"), in, in.addSecs(20),
                    Money::fromBaht(10));
    QSqlQuery rows = OpenRecordset(QStringLiteral("Select StmCust, StmTime, StmNetAmt From qStmn1 Order By StmID"));
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toString(), QStringLiteral("00012 สมชาย"));
    QCOMPARE(rows.value(1).toString(), QStringLiteral("01.35"));
    QCOMPARE(Money::fromVariant(rows.value(2)), Money::fromBaht(30));
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toString(), QStringLiteral("Walk-in"));
    QCOMPARE(rows.value(1).toString(), QString::fromLatin1(""));
}

void TestData::storedMoments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("moment"); // invalid: not read
    QTest::newRow("moment") << "2005-09-21 14:05:30" << QDateTime(QDate(2005, 9, 21), QTime(14, 5, 30));
    QTest::newRow("without seconds") << "2005-09-21 14:05" << QDateTime(QDate(2005, 9, 21), QTime(14, 5));
    QTest::newRow("date alone") << "2005-09-21" << QDateTime(QDate(2005, 9, 21), QTime(0, 0));
    QTest::newRow("blanks around") << " 2008-02-29 23:59:59 " << QDateTime(QDate(2008, 2, 29), QTime(23, 59, 59));
    QTest::newRow("impossible date") << "2007-02-29 10:00:00" << QDateTime();
    QTest::newRow("impossible time") << "2005-09-21 24:00:00" << QDateTime();
    QTest::newRow("letters") << "2005-09-2x 10:00:00" << QDateTime();
    QTest::newRow("other shape") << "21/09/2005 10:00" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
}

void TestData::storedMoments()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, moment);
    QCOMPARE(fromDbMoment(text), moment);
    if (moment.isValid())
        QCOMPARE(fromDbMoment(toDbMoment(moment)), moment);
}

void TestData::dataSourceRegistration()
{
    SQLITE_FILE_ONLY("the data source of a database file");
    QTemporaryDir home;
    const QString ini = home.filePath(QStringLiteral(".odbc.ini"));
    qputenv("ODBCINI", QFile::encodeName(ini));
    const QString dsn = QStringLiteral("Brimvale");

    RegisterDataSource(QStringLiteral("/shop/Brimvale.db"), dsn);
    QCOMPARE(ReadRegistryString(dsn, DataSourcePathKey), QStringLiteral("/shop/Brimvale.db"));
    QCOMPARE(ReadRegistryString(dsn, QStringLiteral("Driver")), DataSourceDriver);

    // An entry the operator touched keeps everything but the path.
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Brimvale/Timeout"), QStringLiteral("5000"));
    }
    RegisterDataSource(QStringLiteral("/Shop/Brimvale.db"), dsn); // case counts
    QCOMPARE(ReadRegistryString(dsn, DataSourcePathKey), QStringLiteral("/Shop/Brimvale.db"));
    QCOMPARE(ReadRegistryString(dsn, QStringLiteral("Timeout")), QStringLiteral("5000"));

    // Equal path: the file is not written at all.
    const QByteArray before = readAll(ini);
    const QDateTime modified = QFileInfo(ini).lastModified();
    QTest::qWait(20);
    RegisterDataSource(QStringLiteral("/Shop/Brimvale.db"), dsn);
    QCOMPARE(readAll(ini), before);
    QCOMPARE(QFileInfo(ini).lastModified(), modified);

    QCOMPARE(ReadRegistryString(QStringLiteral("NoSuchSource"), DataSourcePathKey), QString());
    qunsetenv("ODBCINI");
}

void TestData::dataSourceReadableByIsql()
{
    SQLITE_FILE_ONLY("the data source of a database file");
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql"));
    if (isql.isEmpty())
        QSKIP("isql (unixodbc) is not installed");
    QTemporaryDir home;
    const QString ini = home.filePath(QStringLiteral(".odbc.ini"));
    qputenv("ODBCINI", QFile::encodeName(ini));
    const QString path = home.filePath(QStringLiteral("Brimvale.db"));
    Schema::createDeliveredDatabase(path);
    OpenDatabase(path, QStringLiteral("Brimvale"));
    ExecuteSql(QStringLiteral("Update Computer Set CustName = 'ODBC reader', ComRecSts = '1' Where ComID = '07'"));

    QProcess process;
    process.start(isql, {QStringLiteral("-b"), QStringLiteral("-d|"), QStringLiteral("Brimvale")});
    process.write("SELECT count(*), max(CustName) FROM Computer WHERE ComRecSts = '1'\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(output.contains(QStringLiteral("1|ODBC reader")), qPrintable(output + QString::fromUtf8(process.readAllStandardError())));
    CloseDatabase();
    qunsetenv("ODBCINI");
}

void TestData::serverDataSourceReadableByIsql()
{
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql"));
    if (isql.isEmpty() || TestDatabase::serverAddress().isEmpty())
        QSKIP("needs isql (unixodbc) and a PostgreSQL server (BRIMVALE_TEST_POSTGRES)");
    const QString name = QStringLiteral("brimvale_odbc_%1").arg(QCoreApplication::applicationPid());
    TestDatabase::onMaintenance(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
    QVERIFY(TestDatabase::onMaintenance(QStringLiteral("CREATE DATABASE ") + name));
    const QString address = TestDatabase::serverDatabase(name);
    CreateServerDatabase(address);
    QTemporaryDir home;
    qputenv("ODBCINI", QFile::encodeName(home.filePath(QStringLiteral(".odbc.ini"))));
    OpenDatabase(address, QStringLiteral("Brimvale"));
    ExecuteSql(QStringLiteral("Update Computer Set CustName = 'ODBC reader', ComRecSts = '1' Where ComID = '07'"));

    QProcess process;
    process.start(isql, {QStringLiteral("-b"), QStringLiteral("-d|"), QStringLiteral("Brimvale")});
    process.write("SELECT count(*), max(CustName) FROM Computer WHERE ComRecSts = '1'\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    CloseDatabase();
    qunsetenv("ODBCINI");
    TestDatabase::onMaintenance(QStringLiteral("DROP DATABASE ") + name);
    QVERIFY2(output.contains(QStringLiteral("1|ODBC reader")), qPrintable(output + QString::fromUtf8(process.readAllStandardError())));
}

void TestData::serverDataSource_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("entry"); // Servername, Port, Database, Username, pqopt

    QTest::newRow("uri") << QStringLiteral("postgresql://ann:secret@db.shop:5433/brimvale?sslmode=require")
                         << QStringList{QStringLiteral("db.shop"), QStringLiteral("5433"), QStringLiteral("brimvale"), QStringLiteral("ann"), QStringLiteral("sslmode=require")};
    QTest::newRow("socket") << QStringLiteral("postgresql:///shop?host=/run/pg&user=counter2")
                            << QStringList{QStringLiteral("/run/pg"), QStringLiteral(""), QStringLiteral("shop"), QStringLiteral("counter2"), QStringLiteral("")};
    QTest::newRow("key=value") << QStringLiteral("service=shop password='se cret' application_name='front desk'")
                               << QStringList{QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral("service=shop application_name='front desk'")};
}

void TestData::serverDataSource()
{
    QFETCH(QString, address);
    QFETCH(QStringList, entry);
    QTemporaryDir home;
    const QString ini = home.filePath(QStringLiteral(".odbc.ini"));
    qputenv("ODBCINI", QFile::encodeName(ini));
    const QString dsn = QStringLiteral("Brimvale");
    // A shop that moves from its file to a server: the same entry now points at the server.
    RegisterDataSource(QStringLiteral("/shop/Brimvale.db"), dsn);
    RegisterServerDataSource(address, dsn);

    QCOMPARE(ReadRegistryString(dsn, QStringLiteral("Driver")), ServerDataSourceDriver);
    const QStringList keys = {QStringLiteral("Servername"), QStringLiteral("Port"), QStringLiteral("Database"),
                              QStringLiteral("Username"), QStringLiteral("pqopt")};
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(ReadRegistryString(dsn, keys[i]), entry[i]);
    QVERIFY(!readAll(ini).contains("secret"));
    QVERIFY(!readAll(ini).contains("se cret"));
    qunsetenv("ODBCINI");
}

void TestData::secondInstanceIsRefused()
{
    SQLITE_FILE_ONLY("the single-instance lock of a database file");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Brimvale.db"));
    Schema::createDeliveredDatabase(path);
    auto first = std::make_unique<InstanceLock>();
    QCOMPARE(first->acquire(path), InstanceLock::Acquired);
    InstanceLock second;
    QCOMPARE(second.acquire(path), InstanceLock::HeldElsewhere);
    // The first program goes on using its database meanwhile.
    OpenDatabase(path, QString());
    QCOMPARE(SelectValue(QStringLiteral("Select count(*) From Computer")).toInt(), 54);
    first.reset();
    QCOMPARE(second.acquire(path), InstanceLock::Acquired);
    CloseDatabase();
    InstanceLock missing;
    QCOMPARE(missing.acquire(dir.filePath(QStringLiteral("none.db"))), InstanceLock::Unavailable);
}

void TestData::engineOfAddress_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("server");
    QTest::newRow("file") << "/home/shop/Brimvale.db" << false;
    QTest::newRow("relative file") << "Brimvale.db" << false;
    QTest::newRow("uri") << "postgresql://db.shop.lan/brimvale" << true;
    QTest::newRow("short uri") << "postgres:///brimvale" << true;
    QTest::newRow("service") << "service=shop" << true;
    QTest::newRow("key=value") << "host=/run/postgresql dbname=brimvale" << true;
}

void TestData::engineOfAddress()
{
    QFETCH(QString, name);
    QFETCH(bool, server);
    QCOMPARE(EngineOf(name) == Engine::PostgreSQL, server);
}

void TestData::addressWithPasswordIsRefused_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("uri") << "postgresql://cashier:s3cret-word@db.shop.lan/brimvale";
    QTest::newRow("uri parameter") << "postgresql://db.shop.lan/brimvale?password=s3cret-word";
    QTest::newRow("key=value") << "host=db.shop.lan dbname=brimvale password='s3cret-word'";
}

// A password typed on the command line is visible to every user of the machine: it is refused
// before any connection, and no message repeats it.
void TestData::addressWithPasswordIsRefused()
{
    QFETCH(QString, address);
    try {
        OpenDatabase(address, QString());
        QFAIL("an address with a password was opened");
    } catch (const DatabaseError& error) {
        QVERIFY2(!error.message().contains(QLatin1String("s3cret")), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QLatin1String(".pgpass")), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QLatin1String("db.shop.lan")), qPrintable(error.message()));
    }
    QVERIFY(!IsDatabaseOpen());
}

void TestData::serverRefuses_data()
{
    QTest::addColumn<QString>("made");   // the database at the address: none, empty or delivered
    QTest::addColumn<QString>("change"); // run on the delivered database before opening it
    QTest::addColumn<QString>("extra");  // libpq settings added to the address
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("words"); // part of the Thai message
    QTest::newRow("wrong database name")
        << "none"
        << ""
        << "" << int(DatabaseFault::Missing) << QStringLiteral("ไม่พบฐานข้อมูลนี้บนเซิร์ฟเวอร์");
    QTest::newRow("no server there") << "delivered"
                                     << ""
                                     << " host=/nonexistent/brimvale port=5999"
                                     << int(DatabaseFault::Unreachable)
                                     << QStringLiteral("ติดต่อเซิร์ฟเวอร์ฐานข้อมูลไม่ได้");
    QTest::newRow("unknown user") << "delivered"
                                  << ""
                                  << " user=no_such_cashier" << int(DatabaseFault::Authentication)
                                  << QStringLiteral("ไม่ยอมรับผู้ใช้นี้");
    QTest::newRow("another program's database")
        << "empty"
        << ""
        << "" << int(DatabaseFault::NotADatabase) << QStringLiteral("ไม่ใช่ของโปรแกรม Brimvale");
    QTest::newRow("newer program's database")
        << "delivered"
        << QStringLiteral("Update SchemaVersion Set Version = %1").arg(Schema::CurrentVersion + 1) << ""
        << int(DatabaseFault::NewerVersion) << QStringLiteral("รุ่น %1").arg(Schema::CurrentVersion + 1);
    QTest::newRow("table missing") << "delivered"
                                   << "Drop Table StatementDelete Cascade"
                                   << "" << int(DatabaseFault::TableMissing)
                                   << QStringLiteral("ไม่มีตาราง StatementDelete");
}

void TestData::serverRefuses()
{
    SERVER_ONLY();
    QFETCH(QString, made);
    QFETCH(QString, change);
    QFETCH(QString, extra);
    QFETCH(int, fault);
    QFETCH(QString, words);
    std::optional<TestDatabase> delivered;
    QString address;
    const QString name = QStringLiteral("brimvale_refused_%1").arg(QCoreApplication::applicationPid());
    if (made == QLatin1String("delivered")) {
        delivered.emplace();
        if (!change.isEmpty())
            ExecuteSql(change);
        CloseDatabase();
        address = delivered->path() + extra;
    } else {
        if (made == QLatin1String("empty"))
            QVERIFY(TestDatabase::onMaintenance(QStringLiteral("CREATE DATABASE %1").arg(name)));
        address = TestDatabase::serverDatabase(name);
    }
    try {
        OpenDatabase(address, QString());
        QFAIL("the database was opened");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.message().contains(words), qPrintable(error.message()));
        QCOMPARE(int(error.fault()), fault);
        // The address as given, so that the operator sees which one failed.
        QVERIFY2(error.message().contains(address), qPrintable(error.message()));
    }
    QVERIFY(!IsDatabaseOpen());
    TestDatabase::onMaintenance(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
}

// A damaged file stops every write; on either engine the counter can still read what it holds.
void TestData::stoppedWritingStillReads()
{
    TestDatabase db;
    db.occupy(QStringLiteral("03"), QString(), QStringLiteral("ลูกค้า"),
              QDateTime(QDate(2005, 9, 21), QTime(10, 0)));
    StopWriting(DatabaseError(QStringLiteral("หยุดบันทึกแล้ว"), DatabaseFault::Damaged));
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComRecSts = '1'")), 1);
    try {
        ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID = '03'"));
        QFAIL("a write went through after writing stopped");
    } catch (const DatabaseError& error) {
        QCOMPARE(error.message(), QStringLiteral("หยุดบันทึกแล้ว"));
    }
    QVERIFY_THROWS_EXCEPTION(DatabaseError, Transaction());
    QCOMPARE(SelectValue(QStringLiteral("Select CustName From Computer Where ComID = '03'")).toString(),
             QStringLiteral("ลูกค้า"));
    // Opening the database again lifts it.
    CloseDatabase();
    OpenDatabase(db.path(), QString());
    QCOMPARE(ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID = '03'")), 1);
}

// Every program on the database takes the same lock for the whole of a write transaction, so
// that "largest + 1" numbering never runs in two programs at once.
void TestData::writeTransactionTakesTheServersWriterLock()
{
    SERVER_ONLY();
    TestDatabase db;
    // Another program's connection looks at the server's locks.
    const QString connection = QStringLiteral("another counter");
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        other.setConnectOptions(db.path());
        QVERIFY(other.open());
        const auto heldLocks = [&other] {
            QSqlQuery query(other);
            query.exec(QStringLiteral(
                "Select count(*) From pg_locks Where locktype = 'advisory' And granted"
                " And database = (Select oid From pg_database Where datname = current_database())"));
            return query.next() ? query.value(0).toInt() : -1;
        };
        const auto tryLock = [&other] {
            QSqlQuery query(other);
            query.exec(QStringLiteral(
                "Select pg_try_advisory_lock(classid::bigint << 32 | objid::bigint) From pg_locks"
                " Where locktype = 'advisory' And granted"
                " And database = (Select oid From pg_database Where datname = current_database())"));
            return query.next() && query.value(0).toBool();
        };
        QCOMPARE(heldLocks(), 0);
        {
            Transaction transaction;
            ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '1' Where ComID = '01'"));
            QCOMPARE(heldLocks(), 1);
            QVERIFY(!tryLock()); // the other counter waits for this one
            transaction.commit();
        }
        QCOMPARE(heldLocks(), 0);
        {
            Transaction transaction;
            QCOMPARE(heldLocks(), 1);
        } // rolled back: released too
        QCOMPARE(heldLocks(), 0);
        other.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

// The server gives an amount as its decimal text; read as a double, fourteen whole digits and
// four decimals would lose their last places.
void TestData::serverAmountsReadBackExactly()
{
    SERVER_ONLY();
    TestDatabase db;
    const Money large = *Money::parse(QStringLiteral("99999999999999.9999"));
    const Money small = *Money::parse(QStringLiteral("-0.0001"));
    db.addMemberType(QStringLiteral("07"), QStringLiteral("ทดสอบ"), large, small);
    QSqlQuery row = OpenRecordset(
        QStringLiteral("Select MemRentAmt, MemMinRentAmt From MemberType Where MemTypeID = '07'"));
    QVERIFY(row.next());
    QCOMPARE(Money::fromVariant(row.value(0)), large);
    QCOMPARE(Money::fromVariant(row.value(1)), small);
}

// The full reset on years of data may rightly take longer than the limit that bounds an ordinary
// statement on the server; the limit comes back afterwards.
void TestData::wholeBookWorkOutlastsTheStatementLimit()
{
    if (!TestDatabase::onServer())
        QSKIP("the per-statement limit is the server's");
    TestDatabase db;
    CloseDatabase();
    OpenDatabase(db.path() + QStringLiteral(" options='-c statement_timeout=300'"), QString());
    {
        const UnboundedStatements longWork;
        QCOMPARE(SelectValue(QStringLiteral("Select 1 From pg_sleep(1)")).toInt(), 1);
    }
    QCOMPARE(SelectValue(QStringLiteral("Show statement_timeout")).toString(), QStringLiteral("300ms"));
}

QTEST_GUILESS_MAIN(TestData)
#include "tst_data.moc"
