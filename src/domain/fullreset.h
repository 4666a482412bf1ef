#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class Connection;

// Clearing the shop's data to start afresh: every paid and cancelled rental, every member
// registered at the counter, every running rental. Card members, member types, the settings and
// the stations stay. A complete copy of the database is written beside it first.
namespace FullReset {

inline const QString ConfirmationCode = QStringLiteral("41209");

struct Result
{
    enum Outcome {
        NotConfirmed, // empty answer or Cancel: nothing happens
        WrongCode,    // nothing deleted
        BackupFailed, // nothing deleted; `error` says why
        OthersConnected, // nothing deleted: other counters work on the same server database
        Cleared,
    };
    Outcome outcome = NotConfirmed;
    QString backupPath; // the copy written (Cleared) or attempted (BackupFailed)
    QString error;
    int otherCounters = 0; // OthersConnected: how many
};

// Runs the reset for the operator's answer to the confirmation prompt (blanks around it are
// ignored): with the right code, copies the database to BackupPath() and, only when the copy is
// complete, deletes in one transaction; then asks the running safekeeping for a routine copy.
// A database on a server is not copied (backupPath stays empty), and is not cleared while another
// program is connected to it: the other counters' boards and bills would be cleared under them.
Result Run(Connection& db, const QString& answer, const QDateTime& now);

// Asked before the confirmation prompt when rentals are running, since the reset ends them unpaid
// and their screens lock: names the stations in use and the folder the copy of the data goes to. Nothing
// when no rental runs.
std::optional<QString> RunningRentalsQuestion(Connection& db);

// The file of the open shared database.
QString DatabaseFile(Connection& db);
// "Brimvale-before-reset-yyyyMMdd-HHmmss.db" in the folder of the database file.
QString BackupPath(const QString& databaseFile, const QDateTime& now);
// Copies the open shared database, committed content only, to a new file (Backups::write): an
// existing file is never overwritten, and a failed or interrupted copy leaves no file that looks
// like one. Gives an empty text on success, else the reason.
QString BackupDatabase(Connection& db, const QString& target);
// The four deletions, all or nothing.
void DeleteAllData(Connection& db);

} // namespace FullReset
