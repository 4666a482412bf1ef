#pragma once

#include <QString>

// The ODBC user data source that lets any ODBC client (isql, office suites) read the shop's data.

// Makes sure the user data source names the SQLite3 driver and the database path: created when
// missing, its path rewritten when it differs (exact comparison), left alone when equal. Nothing
// else in the entry is touched. Failures are silent: the program itself never opens it.
void RegisterDataSource(const QString& databasePath, const QString& dataSourceName);
// One value of the user data source's entry; empty when the entry or the value is missing.
QString ReadRegistryString(const QString& dataSourceName, const QString& valueName);

// The value that holds the database path (the SQLite ODBC driver's name for it).
inline const QString DataSourcePathKey = QStringLiteral("Database");
inline const QString DataSourceDriver = QStringLiteral("SQLite3");
