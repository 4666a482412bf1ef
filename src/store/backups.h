#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class Interrupter;

// Copies of the shop's database: a routine copy in the "backups" folder beside the file at the
// first start of each day and after every full reset (the newest 30 kept), and the copy written
// beside the file before a full reset.
namespace Backups {

constexpr int Kept = 30;

// The "backups" folder beside the database file.
QString folder(const QString& databasePath);
// "Brimvale-yyyyMMdd-HHmmss.db" in the backups folder; a copy already there with that name
// gets "-2", "-3"... after the time.
QString routinePath(const QString& databasePath, const QDateTime& now);

struct Entry {
    QString path;
    QDateTime moment; // from the name
};
// The routine copies and the copies before a reset, newest first.
QList<Entry> list(const QString& databasePath);
// The newest copy, or an empty text.
QString newest(const QString& databasePath);
// Whether a routine copy of that day exists.
bool takenOn(const QString& databasePath, QDate day);

// Writes the committed content of the database to `target` through a connection of its own, as
// one snapshot (the counter goes on writing meanwhile). The copy is written under a temporary
// name, checked, and renamed only when complete, so a kill or a full disk never leaves a file
// that looks like a copy. An existing target is never overwritten. Gives an empty text on
// success, else the reason.
QString write(const QString& databasePath, const QString& target, Interrupter* interrupter = nullptr);
// Writes a routine copy of `now` into the backups folder (made when missing) and keeps the newest
// thirty. Gives an empty text and the copy's path on success, else the reason.
QString writeRoutine(const QString& databasePath, const QDateTime& now, QString* written,
                     Interrupter* interrupter = nullptr);
// Keeps the newest `keep` routine copies and removes the others, and removes what an interrupted
// copy left behind.
void prune(const QString& databasePath, int keep = Kept);

} // namespace Backups
