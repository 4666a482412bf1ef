#pragma once

#include <QString>

// The ODBC user data source that lets any ODBC client (isql, office suites) read the shop's data.

// Makes sure the user data source names the SQLite3 driver and the database path: created when
// missing, its path rewritten when it differs (exact comparison), left alone when equal. Nothing
// else in the entry is touched. Failures are silent: the program itself never opens it.
void RegisterDataSource(const QString& databasePath, const QString& dataSourceName);
// The same data source for a shop whose data lives on a PostgreSQL server: it names the PostgreSQL
// ODBC driver and the server, port, database and user of `address` (a libpq URI or key=value
// text); libpq's other options (service, sslmode...) travel in the driver's pqopt. A password in
// the address is never written: the ODBC client finds it where libpq does (.pgpass, service file).
// Keys that already hold the value are not written; keys of ours not in the address are cleared.
void RegisterServerDataSource(const QString& address, const QString& dataSourceName);
inline const QString ServerDataSourceDriver = QStringLiteral("PostgreSQL Unicode");

// One value of the user data source's entry; empty when the entry or the value is missing.
QString ReadRegistryString(const QString& dataSourceName, const QString& valueName);

// The value that holds the database path (the SQLite ODBC driver's name for it).
inline const QString DataSourcePathKey = QStringLiteral("Database");
inline const QString DataSourceDriver = QStringLiteral("SQLite3");
