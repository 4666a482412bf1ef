#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A PostgreSQL cluster of a test's own (scripts/pgcluster.sh), which the test may restart or stop
// under a running program; the other tests' server is left alone. Its server listens on a Unix
// socket in the cluster's folder only.
class TestCluster
{
public:
    // Makes and starts the cluster in a new temporary folder named after `tag`.
    bool start(const QString& tag);
    // Runs the script's `command` (restart, down, up, stop) on the cluster.
    bool run(const QString& command) const;
    bool started() const { return !m_address.isEmpty(); }
    // The maintenance database's address, as the script printed it.
    QString address() const { return m_address; }
    QString socketPath() const { return m_folder + QStringLiteral("/.s.PGSQL.54329"); }
    // A new database on the cluster with an empty shop's tables; its connection options, or
    // nothing (with the server's message in `error`).
    QString newShop(const QString& database, QString* error) const;

private:
    bool script(const QString& command, QString* output) const;

    std::unique_ptr<QTemporaryDir> m_parent;
    QString m_folder;
    QString m_address;
};
