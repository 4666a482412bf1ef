#include "data/database.h"
#include "data/datasource.h"
#include "data/dbvalues.h"
#include "data/instancelock.h"
#include "data/schema.h"
#include "members/members.h"
#include "support/testdatabase.h"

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
    void secondInstanceIsRefused();
};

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
    QCOMPARE(SelectValue(QStringLiteral("PRAGMA user_version")).toInt(), Schema::CurrentVersion);
    for (const QString& view : {QStringLiteral("qStmn1"), QStringLiteral("qStmnDel")})
        QCOMPARE(db.count(QStringLiteral("sqlite_master"), QStringLiteral("type = 'view' And name = ?"), {view}), 1);
}

void TestData::createRefusesAnExistingFile()
{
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
    TestDatabase db;
    // The file as the first version left it: what later versions add taken away again.
    for (const QString& statement :
         {QStringLiteral("Drop Trigger StatementDayInsert"), QStringLiteral("Drop Trigger StatementDayDelete"),
          QStringLiteral("Drop Trigger StatementDayUpdate"), QStringLiteral("Drop Table StatementDay"),
          QStringLiteral("Drop Index StatementByDateTimeOut"), QStringLiteral("Drop Index StatementByTimeIn"),
          QStringLiteral("Drop Index StatementByTimeOut"), QStringLiteral("Drop Trigger MemberNameOrderInsert"),
          QStringLiteral("Drop Trigger MemberNameOrderDelete"), QStringLiteral("Drop Trigger MemberNameOrderUpdate"),
          QStringLiteral("Drop Table MemberNameIndex"), QStringLiteral("Drop Table MemberNameOrder"),
          QStringLiteral("Drop Index MemberByCode"),
          QStringLiteral("Drop Table CounterSetup"),
          QStringLiteral("Drop Table StatementPayment"), QStringLiteral("Drop Table CashUp"),
          QStringLiteral("Drop Table StatementHour"), QStringLiteral("Drop Table StatementStation"),
          QStringLiteral("Drop Table MemberNameGram"),
          QStringLiteral("Drop Trigger StatementPaymentDelete"), QStringLiteral("Drop Trigger StatementSumsInsert"),
          QStringLiteral("Drop Trigger StatementSumsDelete"), QStringLiteral("Drop Trigger StatementSumsUpdate"),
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
    const QList<FoundMember> found = Members::searchByName(QStringLiteral("ใจดี"));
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
    TestDatabase db;
    QCOMPARE(SelectValue(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    QCOMPARE(SelectValue(QStringLiteral("PRAGMA synchronous")).toInt(), 2); // FULL
}

void TestData::readOnlyFileFailsOnFirstWrite()
{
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

void TestData::secondInstanceIsRefused()
{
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

QTEST_GUILESS_MAIN(TestData)
#include "tst_data.moc"
