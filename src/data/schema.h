#pragma once

#include <QString>

class QSqlDatabase;

namespace Schema {

// The version this program writes and expects in PRAGMA user_version.
constexpr int CurrentVersion = 3;

// Brings the database at `path` from an older version up to CurrentVersion inside one
// transaction. Refuses a file that is not one of ours (version 0) or that a newer program wrote.
void migrate(QSqlDatabase& db, const QString& path);

// Writes the database the shop is delivered with: tables, views, indexes, the stations "01" to
// "54" all free and the built-in member type "00". Refuses to touch an existing file.
void createDeliveredDatabase(const QString& path);

} // namespace Schema
