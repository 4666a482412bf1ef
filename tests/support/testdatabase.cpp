/*
 * Gives each test a fresh database, either a delivered database file in a temporary folder or a
 * database on a PostgreSQL server, and opens it as the shared connection. On the server, a
 * template with the schema is made once per process, on first need. Each test database is copied
 * from it with CREATE DATABASE ... TEMPLATE and dropped with FORCE afterwards. Those maintenance
 * statements go through libpq directly rather than through Qt. The fixture helpers all write
 * through ExecuteSql on the shared connection, so they need a live TestDatabase.
 */
#include "support/testdatabase.h"

#include "base/formatting.h"
#include "store/database.h"
#include "store/dbvalues.h"
#include "store/schema.h"
#include "store/schemapostgres.h"
#include "store/serveraddress.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// CTest counts this exit status as a skipped test.
constexpr int SkipStatus = 77;

// Only the exact value "postgresql" selects the server. Unset or any other value means the file
// database.
bool testsOnServer()
{
    return qgetenv("BRIMVALE_TEST_ENGINE") == "postgresql";
}

// A run on PostgreSQL without a server has nothing to test: it says so and is skipped, before
// any test function starts.
const bool s_serverChecked = [] {
    // This runs during static initialization, before main. std::_Exit ends the process without
    // running destructors or atexit handlers.
    if (testsOnServer() && TestDatabase::serverAddress().isEmpty()) {
        std::fputs("SKIP: BRIMVALE_TEST_POSTGRES is not set; no PostgreSQL server to test on\n", stderr);
        std::_Exit(SkipStatus);
    }
    return true;
}();

QString uniqueName(const char* prefix)
{
    // Prefix "brimvale_test_" and pid 4321 give "brimvale_test_4321_" plus 12 lowercase hex
    // digits, so the name can go unquoted into SQL.
    return QString::fromLatin1(prefix) + QString::number(QCoreApplication::applicationPid()) +
           QLatin1Char('_') + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The schema made once per process; every test database is a copy of it.
class ServerTemplate
{
public:
    ServerTemplate() : m_name(uniqueName("brimvale_template_"))
    {
        QString error;
        // Failure throws out of the static's initialization, so the next serverTemplate() call
        // tries again.
        if (!TestDatabase::onMaintenance(QStringLiteral("CREATE DATABASE %1").arg(m_name), &error))
            throw std::runtime_error(error.toStdString());
        const QString connection = QStringLiteral("brimvale-template");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setConnectOptions(*ServerAddress::connectOptions(TestDatabase::serverDatabase(m_name)));
            if (!db.open())
                throw std::runtime_error(db.lastError().text().toStdString());
            SchemaPostgres::create(db);
            // The template must have no open session when it is copied, hence the close and the
            // removeDatabase below.
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    ~ServerTemplate()
    {
        // This runs at process exit. A failure is ignored.
        TestDatabase::onMaintenance(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    }
    const QString& name() const { return m_name; }

private:
    QString m_name;
};

const ServerTemplate& serverTemplate()
{
    // The template is a local static, so it is built only when a server TestDatabase is first
    // made; file-engine runs never reach the server.
    static const ServerTemplate made;
    return made;
}

} // namespace

bool TestDatabase::onServer()
{
    return testsOnServer();
}

QString TestDatabase::serverAddress()
{
    // BRIMVALE_TEST_POSTGRES wins, and the configured value is used only when it is empty or
    // unset.
    const QString now = qEnvironmentVariable("BRIMVALE_TEST_POSTGRES");
    return now.isEmpty() ? qEnvironmentVariable("BRIMVALE_TEST_POSTGRES_CONFIGURED") : now;
}

// An unreadable address leaves just " dbname=name".
QString TestDatabase::serverDatabase(const QString& name)
{
    // Of two settings of one keyword libpq takes the last.
    return ServerAddress::connectOptions(serverAddress()).value_or(QString()) + QStringLiteral(" dbname=") +
           name;
}

bool TestDatabase::onMaintenance(const QString& sql, QString* error)
{
    const std::optional<QString> options = ServerAddress::connectOptions(serverAddress());
    // An unreadable address fails at once, before any connection is tried.
    if (!options) {
        if (error)
            *error = QStringLiteral("BRIMVALE_TEST_POSTGRES is no libpq address");
        return false;
    }
    // PQconnectdb returns a connection object even when connecting fails, and PQfinish below
    // releases it in every case.
    PGconn* connection = PQconnectdb(options->toUtf8().constData());
    // "does not exist, skipping" and the like are no news to a test.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    bool done = PQstatus(connection) == CONNECTION_OK;
    if (done) {
        PGresult* result = PQexec(connection, sql.toUtf8().constData());
        // Rows returned, as from a SELECT, also count as success.
        done = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        PQclear(result);
    }
    if (!done && error)
        *error = QString::fromUtf8(PQerrorMessage(connection));
    PQfinish(connection);
    return done;
}

TestDatabase::TestDatabase()
{
    // m_serverName stays empty here, so the destructor drops nothing.
    if (!onServer()) {
        m_path = m_dir.filePath(QStringLiteral("Brimvale.db"));
        Schema::createDeliveredDatabase(m_path);
        OpenDatabase(m_path, QString());
        return;
    }
    m_serverName = uniqueName("brimvale_test_");
    QString error;
    // Throwing here means the destructor never runs and nothing has been opened.
    if (!onMaintenance(
            QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_serverName, serverTemplate().name()),
            &error))
        throw DatabaseError(error);
    // m_path then holds connection options rather than a file path, and OpenDatabase takes either.
    m_path = serverDatabase(m_serverName);
    OpenDatabase(m_path, QString());
}

TestDatabase::~TestDatabase()
{
    CloseDatabase();
    if (!m_serverName.isEmpty())
        onMaintenance(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_serverName));
}

void TestDatabase::setSettings(const QString& name, Money rate, Money minimum, int stationCount)
{
    // Deleting first leaves exactly one settings row, with name doubling as address.
    ExecuteSql(QStringLiteral("Delete From CafeSetup"));
    ExecuteSql(QStringLiteral("Insert Into CafeSetup (CafeName, CafeAddress, CafeRentRate, CafeMinRentAmt, CafeComNum,"
                              " CafeIsUse, CafeRecSts) Values (?, ?, ?, ?, ?, '0', '1')"),
               {name, name, rate.toVariant(), minimum.toVariant(), stationCount});
}

void TestDatabase::occupy(const QString& comId, const QString& custId, const QString& custName,
                          const QDateTime& checkIn, int timeLock)
{
    // The station row must already exist, because an unknown comId updates nothing and raises no
    // error.
    ExecuteSql(QStringLiteral("Update Computer Set CustID = ?, CustName = ?, ComChkIn = ?, ComRecSts = '1',"
                              " ComTimeLock = ? Where ComID = ?"),
               {custId, custName, toDbMoment(checkIn), timeLock, comId});
}

void TestDatabase::addMemberType(const QString& id, const QString& description, Money rate, Money minimum)
{
    // Adding an existing id again replaces its description and amounts.
    ExecuteSql(
        QStringLiteral(
            "Insert Into MemberType (MemTypeID, MemTypeDesc, MemRentAmt, MemMinRentAmt) Values (?, ?, ?, ?)"
            " On Conflict (MemTypeID) Do Update Set MemTypeDesc = excluded.MemTypeDesc,"
            " MemRentAmt = excluded.MemRentAmt, MemMinRentAmt = excluded.MemMinRentAmt"),
        {id, description, rate.toVariant(), minimum.toVariant()});
}

void TestDatabase::addMember(const QString& id, const QString& name, const QString& typeId, const QString& isCard)
{
    ExecuteSql(QStringLiteral("Insert Into Member (MemID, MemName, MemAddr, MemTel, MemRegDate, MemLastDate, MemIsCard,"
                              " MemTypeID) Values (?, ?, '', '', '2005-01-01', '2005-01-01 10:00:00', ?, ?)"),
               {id, name, isCard, typeId});
}

void TestDatabase::addStatement(const QString& stmId, const QString& custId, const QString& custName,
                                const QDateTime& timeIn, const QDateTime& timeOut, Money amount, Money discount)
{
    // The statement is dated by timeOut's date and is always for station '01'. Amount 50 with
    // discount 5 stores net 45.
    ExecuteSql(QStringLiteral("Insert Into Statement (StmID, StmDate, StmCustID, StmCustName, StmComID, StmTimeIn,"
                              " StmTimeOut, StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt) Values (?, ?, ?, ?, '01', ?, ?, ?,"
                              " ?, ?, ?)"),
               {stmId, DateToCode(timeOut.date()), custId, custName, toDbMoment(timeIn), toDbMoment(timeOut),
                MinutesElapsed(timeIn, timeOut), amount.toVariant(), discount.toVariant(),
                (amount - discount).toVariant()});
}

void TestDatabase::failUpdates(const QString& table, const QString& column, const QString& message,
                               const QString& when)
{
    // This is kept for stopFailing, because PostgreSQL drops a trigger by table.
    m_failingTable = table;
    if (!onServer()) {
        // The message and condition are pasted into SQL text, so they must hold no single quote.
        ExecuteSql(
            QStringLiteral(
                "Create Trigger TestFault Before Update Of %1 On %2 %3 Begin Select Raise(Abort, '%4'); End")
                .arg(column, table, when.isEmpty() ? QString() : QStringLiteral("When ") + when, message));
        return;
    }
    // PostgreSQL triggers call a function, and Or Replace lets a later call rewrite the message.
    ExecuteSql(QStringLiteral("Create Or Replace Function TestFault() Returns trigger Language plpgsql As $$"
                              " Begin Raise Exception '%1'; End $$")
                   .arg(message));
    ExecuteSql(
        QStringLiteral(
            "Create Trigger TestFault Before Update Of %1 On %2 For Each Row %3 Execute Function TestFault()")
            .arg(column, table, when.isEmpty() ? QString() : QStringLiteral("When (%1)").arg(when)));
}

// This is static and acts on whatever database is open. On PostgreSQL, AuditLogKeep is dropped
// only after AuditLog is gone.
void TestDatabase::takeAwayVersions8To10()
{
    ExecuteSql(QStringLiteral("Drop Table AuditLog"));
    if (onServer())
        ExecuteSql(QStringLiteral("Drop Function AuditLogKeep()"));
    ExecuteSql(QStringLiteral("Alter Table StatementPayment Drop Column PayOperator"));
    ExecuteSql(QStringLiteral("Alter Table CashUp Drop Column CupOperator"));
    ExecuteSql(QStringLiteral("Drop Table Account"));
    ExecuteSql(QStringLiteral("Drop Table AccountSetup"));
    ExecuteSql(QStringLiteral("Drop Table StationEnrolment"));
    ExecuteSql(QStringLiteral("Drop Table StationSetup"));
}

void TestDatabase::stopFailing()
{
    // Trigger names are per database on the file engine and per table on PostgreSQL.
    ExecuteSql(onServer() ? QStringLiteral("Drop Trigger TestFault On ") + m_failingTable
                          : QStringLiteral("Drop Trigger TestFault"));
}

int TestDatabase::count(const QString& table, const QString& where, const QVariantList& values) const
{
    // values bind the where clause's placeholders, as in count("Member", "MemTypeID = ?", {"G"}).
    QString sql = QStringLiteral("Select count(*) From ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" Where ") + where;
    return SelectValue(sql, values).toInt();
}
