#pragma once

#include "base/money.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A fresh delivered database in a temporary folder, opened as the shared connection (without
// registering an ODBC data source). Closed and removed when it goes out of scope.
// When the test runs on PostgreSQL (BRIMVALE_TEST_ENGINE=postgresql, registered by
// brimvale_add_test ... BOTH_ENGINES) it is a fresh database on the server at
// BRIMVALE_TEST_POSTGRES instead, copied from a template made once per process, and dropped.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // True when this process tests on PostgreSQL.
    static bool onServer();
    // The libpq address of the server's maintenance database (empty when there is none).
    static QString serverAddress();
    // The address of a database `name` on the test server.
    static QString serverDatabase(const QString& name);
    // Runs one statement on the maintenance database (CREATE/DROP DATABASE); false on failure.
    static bool onMaintenance(const QString& sql, QString* error = nullptr);

    // The file, or the server address, of the database.
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }

    // Fixture rows.
    void setSettings(const QString& name, Money rate, Money minimum, int stationCount);
    void occupy(const QString& comId, const QString& custId, const QString& custName, const QDateTime& checkIn,
                int timeLock = 0);
    void addMemberType(const QString& id, const QString& description, Money rate, Money minimum);
    void addMember(const QString& id, const QString& name, const QString& typeId, const QString& isCard = QStringLiteral("0"));
    void addStatement(const QString& stmId, const QString& custId, const QString& custName, const QDateTime& timeIn,
                      const QDateTime& timeOut, Money amount, Money discount = Money());

    // Makes every update of `column` in `table` fail with an error whose text holds `message`, as a
    // full disk or a broken file would; `when` (test-written, may name NEW) narrows it to some rows.
    void failUpdates(const QString& table, const QString& column, const QString& message,
                     const QString& when = QString());
    // Lets those updates through again.
    void stopFailing();

    // Takes away what versions 8 to 10 add (the accounts, the record, who took each payment and made
    // each cash-up, the enrolled stations), so that the database stands for one an older version left.
    static void takeAwayVersions8To10();

    // Counts rows of a table, optionally with a WHERE clause (test-written text only).
    int count(const QString& table, const QString& where = QString(), const QVariantList& values = {}) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_serverName; // the database on the server, when there is one
    QString m_failingTable;
};
