#pragma once

#include "store/databaseerror.h"

#include <QString>

// Everything the data layer tells the operator, in one place. Each message says what happened,
// names the file as a path, and says what to do; SQLite's own text may follow as a last line.
namespace DataMessages {

// The message of a fault of the database file at `path`, or of the database at a server address
// (EngineOf), given without its password. `argument` is the version that wrote
// the file (NewerVersion) or the missing table (TableMissing).
QString fault(DatabaseFault fault, const QString& path, const QString& detail = QString(),
              const QString& argument = QString());
DatabaseError error(DatabaseFault fault, const QString& path, const QString& detail = QString(),
                    const QString& argument = QString());

// The fault a SQLite result code (primary or extended) and its text stand for. `path` is the
// database file, looked at for the cases the code alone does not settle (full disk, read-only
// disk, a file that never was a database).
DatabaseFault classify(int sqliteCode, const QString& text, const QString& path);
// "no such table: X" gives X; any other text gives an empty text.
QString missingTable(const QString& sqliteText);

// The fault of a failed connection to a server: `answers` tells whether a server answered at the
// address at all, `text` is the driver's message.
DatabaseFault classifyConnection(bool answers, const QString& text);
// The fault a server's SQLSTATE stands for (a statement that failed on an open connection).
DatabaseFault classifyServer(const QString& sqlState, const QString& text);
// 'relation "x" does not exist' gives x; any other text gives an empty text.
QString missingRelation(const QString& serverText);

// The link to the server broke: the one line the main window shows meanwhile, and the refusal
// of a command that needed the server (nothing was written; it can be tried again).
QString linkDown();
QString commandRefused();
// Connected again.
QString linkBack();
// The link broke while a command was being saved: whether it was is looked up once connected.
QString outcomeUnknown();
// What that look-up found.
QString outcomeSettled(bool committed);

// A server address with a password in it (the password belongs in libpq's password file).
QString passwordInAddress(const QString& shownAddress);
// A file-only feature asked of a database on a server.
QString notOnServer(const QString& shownAddress);
// Writing the schema onto an empty server database (the program's --create-database).
QString serverDatabaseCreated(const QString& shownAddress);
QString serverDatabaseNotEmpty(const QString& shownAddress);

// The counters' role on a server (the program's --add-counter-role) and what a counter working
// under it needs at start.
QString badRoleName(const QString& name);
QString badRolePassword();
QString roleNeedsOwner(const QString& currentRole);
QString roleExists(const QString& name);
QString roleAdded(const QString& name);
QString roleOnlyOnServer();
QString upgradeNeedsOwner(const QString& currentRole, int found);
QString tableOutOfReach(const QString& currentRole, const QString& table);

// Writing a delivered database (the program's --create-database).
QString fileExists(const QString& path);
QString cannotCreate(const QString& path, const QString& detail);

// A routine copy or the copy before a reset could not be written; the counter goes on.
QString backupFailed(const QString& folder, const QString& detail);
// The very first start created the shop's database.
QString databaseCreated(const QString& path);

// Restoring from a copy (the program's --restore).
enum class RestoreRefusal { Missing, Empty, NotADatabase, Damaged, NewerVersion, DatabaseInUse, MoveFailed };
QString restoreRefused(RestoreRefusal refusal, const QString& backupPath, const QString& databasePath,
                       const QString& detail = QString());
QString restored(const QString& backupPath, const QString& databasePath, const QString& setAside);
// The listing of copies (the program's --list-backups).
QString noBackups(const QString& folder);
QString backupLine(const QString& moment, const QString& path, const QString& newestStatement);
QString noStatement();
QString unreadableBackup();

// A path as the operator writes it.
QString displayPath(const QString& path);

} // namespace DataMessages
