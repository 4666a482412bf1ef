/*
 * Runs the cluster script as a child process to make, start and control a private PostgreSQL
 * cluster in a temporary folder, and makes shop databases on it. start must come first: it sets
 * the folder and the address that run, script and newShop depend on. newShop opens a named Qt
 * connection to the maintenance database to create the database, drops that connection, and then
 * builds the shop's tables with CreateServerDatabase.
 */
#include "support/testcluster.h"

#include "store/database.h"
#include "store/databaseerror.h"
#include "store/serveraddress.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

bool TestCluster::start(const QString& tag)
{
    // QTemporaryDir fills in the XXXXXX, so tag "restart" gives a folder such as
    // /tmp/brimvale-restart-a1b2c3, which is removed with m_parent.
    m_parent = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/brimvale-") + tag +
                                               QStringLiteral("-XXXXXX"));
    if (!m_parent->isValid())
        return false;
    // Owned by the server's user when the tests run as root: the script makes it for that user.
    QFile::setPermissions(m_parent->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ExeGroup | QFile::ExeOther);
    // The script is handed this subfolder and makes it itself.
    m_folder = m_parent->path() + QStringLiteral("/pg");
    QString address;
    if (!script(QStringLiteral("start"), &address))
        return false;
    // The address is kept only after the script succeeded, so a failed start leaves started()
    // false.
    m_address = address;
    // A zero exit that printed nothing still counts as a failed start.
    return started();
}

bool TestCluster::run(const QString& command) const
{
    return script(command, nullptr);
}

bool TestCluster::script(const QString& command, QString* output) const
{
    QProcess process;
    // The script's path is built in as BRIMVALE_PGCLUSTER; it takes the command first and the
    // cluster folder second.
    process.start(QStringLiteral(BRIMVALE_PGCLUSTER), {command, m_folder});
    process.waitForFinished(120000);
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (process.exitCode() != 0)
        qWarning("pgcluster %s: %s", qPrintable(command), process.readAllStandardError().constData());
    // A crash fails even if it left an exit code of zero.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString TestCluster::newShop(const QString& database, QString* error) const
{
    // m_address must be one connectOptions can read, since the optional is taken without a check.
    const QString server = *ServerAddress::connectOptions(m_address);
    const QString name = QStringLiteral("brimvale-test-maintenance");
    bool made = false;
    {
        QSqlDatabase maintenance = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        maintenance.setConnectOptions(server);
        // The name goes into the SQL unquoted, so it must be a plain identifier.
        made =
            maintenance.open() && QSqlQuery(maintenance).exec(QStringLiteral("CREATE DATABASE ") + database);
        if (!made && error)
            *error = maintenance.lastError().text();
        maintenance.close();
    }
    // The handle's scope has closed, so Qt can drop the named connection.
    QSqlDatabase::removeDatabase(name);
    if (!made)
        return {};
    // With server "host=/x", database "shop1" gives "host=/x dbname=shop1".
    const QString options = server + QStringLiteral(" dbname=") + database;
    try {
        // If this throws, the empty database stays on the cluster.
        CreateServerDatabase(options);
    } catch (const DatabaseError& fault) {
        if (error)
            *error = fault.message();
        return {};
    }
    return options;
}
