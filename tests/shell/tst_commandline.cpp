#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The program's own command line, run as the operator's shell would run it.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void helpNamesBothDatabaseOptions();
    void createDatabaseWritesTheDeliveredFileOnce();

private:
    static int run(const QStringList& arguments, QString* output = nullptr)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(BRIMVALE_EXECUTABLE), arguments);
        if (!process.waitForFinished(60000))
            return -1;
        if (output)
            *output = QString::fromUtf8(process.readAll());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

void TestCommandLine::helpNamesBothDatabaseOptions()
{
    QString output;
    QCOMPARE(run({QStringLiteral("--help")}, &output), 0);
    QVERIFY2(output.contains(QStringLiteral("--database <path>")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("--create-database <path>")), qPrintable(output));
    QVERIFY(output.startsWith(QStringLiteral("Usage: brimvale")));
}

void TestCommandLine::createDatabaseWritesTheDeliveredFileOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ร้าน O'Neil.db"));
    QCOMPARE(run({QStringLiteral("--create-database"), path}), 0);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("Select (Select count(*) From Computer Where ComRecSts = '0'),"
                                          " (Select count(*) From MemberType Where MemTypeID = '00'),"
                                          " (Select count(*) From CafeSetup)")));
        QVERIFY(query.next());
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
    QVERIFY(run({QStringLiteral("--create-database"), path}, &output) != 0);
    QVERIFY2(output.contains(path), qPrintable(output));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
