#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// Putting a copy back in place of the shop's database, and listing the copies.
namespace Restore {

struct Outcome {
    bool restored = false;
    QString message;  // for the operator, either way
    QString setAside; // where the replaced database went (empty when there was none)
};

// Checks the copy fully (integrity_check, a database of this program, not from a newer one),
// moves the current database file and its -wal and -shm aside under a name with `now`'s date
// and time (never deleted), and puts a copy of the backup in its place. A refused copy moves
// nothing, and neither does a database that another program holds. `prepare`, when given, works
// on the complete copy (its path, and where the replaced database will go) before anything moves;
// a text it gives back refuses the restore with that reason.
using Prepare = std::function<QString(const QString& incoming, const QString& setAside)>;
Outcome restore(const QString& backupPath, const QString& databasePath, const QDateTime& now,
                const Prepare& prepare = {});

// "<name>-replaced-yyyyMMdd-HHmmss.db" beside the database, not yet taken.
QString setAsidePath(const QString& databasePath, const QDateTime& now);

// One line per copy, newest first: its date and time, its path, and the newest statement in it.
QStringList listing(const QString& databasePath);

} // namespace Restore
