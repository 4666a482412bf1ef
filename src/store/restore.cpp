/*
 * Puts a backup back in place of the live database and lists the backups. restore refuses a copy
 * that is missing, empty, lacks the SQLite header, fails the integrity check, comes from a newer
 * schema or lacks the program's tables. It also refuses when another holder has the database. Only
 * once the copy is complete on disk as a .restoring file does the optional prepare callback run.
 * Then the old file and its -wal and -shm move aside, the copy is renamed in and the folder is
 * synced.
 */
#include "store/restore.h"

#include "base/formatting.h"
#include "store/backups.h"
#include "store/datamessages.h"
#include "store/instancelock.h"
#include "store/integritycheck.h"
#include "store/privatefiles.h"
#include "store/schema.h"
#include "store/sqlitefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace Restore {

namespace {

using DataMessages::RestoreRefusal;

const QStringList Suffixes = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

bool isOurs(SqliteFile& file)
{
    const QVariant tables = file.value(
        QStringLiteral("Select count(*) From sqlite_master Where type = 'table' And name In"
                       " ('CafeSetup', 'Computer', 'MemberType', 'Member', 'Statement', 'StatementDelete')"));
    // Exactly six means every named table exists; a file with other tables as well still passes.
    return tables.toInt() == 6;
}

// Why the copy cannot be restored, or nothing.
std::optional<std::pair<RestoreRefusal, QString>> refusal(const QString& backupPath)
{
    const QFileInfo info(backupPath);
    if (!info.isFile())
        return std::pair{RestoreRefusal::Missing, QString()};
    if (info.size() == 0)
        return std::pair{RestoreRefusal::Empty, QString()};
    {
        QFile file(backupPath);
        if (!file.open(QIODevice::ReadOnly))
            return std::pair{RestoreRefusal::Missing, file.errorString()};
        // The 16-byte header includes the literal's terminating zero, so a shorter file or any
        // other first bytes is refused before SQLite opens it.
        if (file.read(16) != QByteArray("SQLite format 3", 16))
            return std::pair{RestoreRefusal::NotADatabase, QString()};
    }
    const IntegrityCheck::Outcome check = IntegrityCheck::run(backupPath, true, SqliteFile::Immutable);
    if (!check.sound)
        return std::pair{RestoreRefusal::Damaged, check.detail};
    SqliteFile file(backupPath, SqliteFile::Immutable);
    const int version = file.value(QStringLiteral("PRAGMA user_version")).toInt();
    // A newer file is refused before the table check, so it gets its own reason; version 0 is
    // taken as a file this program never set up.
    if (version > Schema::CurrentVersion)
        return std::pair{RestoreRefusal::NewerVersion, QString()};
    if (version == 0 || !isOurs(file))
        return std::pair{RestoreRefusal::NotADatabase, QString()};
    return std::nullopt;
}

bool syncPath(const QString& path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool renameFile(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

QString setAsidePath(const QString& databasePath, const QDateTime& now)
{
    const QFileInfo info(databasePath);
    const QString stem = info.completeBaseName() + QStringLiteral("-replaced-") +
                         now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = info.absoluteDir().filePath(stem + QStringLiteral(".db"));
    // When the plain name is taken, -2, -3 and so on are tried in turn before .db until one is
    // free.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = info.absoluteDir().filePath(stem + QStringLiteral("-%1.db").arg(n));
    return path;
}

Outcome restore(const QString& backupPath, const QString& databasePath, const QDateTime& now,
                const Prepare& prepare)
{
    Outcome outcome;
    const QString database = QFileInfo(databasePath).absoluteFilePath();
    if (const auto refused = refusal(backupPath)) {
        outcome.message = DataMessages::restoreRefused(refused->first, backupPath, database, refused->second);
        return outcome;
    }
    InstanceLock lock;
    // Only a file that already exists is checked for another holder; any acquire result other than
    // HeldElsewhere lets the restore go on.
    if (QFileInfo::exists(database) && lock.acquire(database) == InstanceLock::HeldElsewhere) {
        outcome.message = DataMessages::restoreRefused(RestoreRefusal::DatabaseInUse, backupPath, database);
        return outcome;
    }

    // The copy goes in under a temporary name first, so the old file moves aside only when the
    // new one is complete on disk.
    const QString incoming = database + QStringLiteral(".restoring");
    // A leftover .restoring file is removed first, because PrivateFiles::copy refuses an existing
    // target.
    QFile::remove(incoming);
    if (!PrivateFiles::copy(backupPath, incoming)) {
        outcome.message = DataMessages::restoreRefused(RestoreRefusal::MoveFailed, backupPath, database,
                                                       qt_error_string(errno));
        return outcome;
    }
    // The set-aside name is chosen before prepare runs, so the callback can be told where the old
    // file will go; it is empty when there is no current database.
    const QString aside = QFileInfo::exists(database) ? setAsidePath(database, now) : QString();
    if (prepare) {
        const QString refused = prepare(incoming, aside);
        if (!refused.isEmpty()) {
            // The copy and any -wal or -shm beside it are removed; the current database has not
            // been moved yet.
            for (const QString& suffix : Suffixes)
                QFile::remove(incoming + suffix);
            outcome.message =
                DataMessages::restoreRefused(RestoreRefusal::MoveFailed, backupPath, database, refused);
            return outcome;
        }
    }

    if (!aside.isEmpty()) {
        // The log and its index go along: committed rows still in the log belong to the old file.
        for (const QString& suffix : Suffixes) {
            if (!QFileInfo::exists(database + suffix))
                continue;
            if (!renameFile(database + suffix, aside + suffix)) {
                const QString detail = qt_error_string(errno);
                // Every suffix already moved is renamed back and the incoming copy deleted before
                // the refusal is returned.
                for (const QString& moved : Suffixes)
                    if (QFileInfo::exists(aside + moved))
                        renameFile(aside + moved, database + moved);
                QFile::remove(incoming);
                outcome.message =
                    DataMessages::restoreRefused(RestoreRefusal::MoveFailed, backupPath, database, detail);
                return outcome;
            }
        }
        PrivateFiles::narrowDatabase(aside);
        outcome.setAside = aside;
    }
    // If this rename fails, the message reports it, and outcome.setAside still names where the old
    // files went.
    if (!renameFile(incoming, database)) {
        const QString detail = qt_error_string(errno);
        outcome.message =
            DataMessages::restoreRefused(RestoreRefusal::MoveFailed, backupPath, database, detail);
        return outcome;
    }
    // The directory is synced so that the renames themselves reach the disk; its result is not
    // checked.
    syncPath(QFileInfo(database).absolutePath(), true);
    outcome.restored = true;
    outcome.message = DataMessages::restored(backupPath, database, outcome.setAside);
    return outcome;
}

QStringList listing(const QString& databasePath)
{
    QStringList lines;
    const QList<Backups::Entry> entries = Backups::list(databasePath);
    for (const Backups::Entry& entry : entries) {
        SqliteFile file(entry.path, SqliteFile::Immutable);
        QString newest = DataMessages::unreadableBackup();
        QStringList rows;
        // A backup that cannot be queried keeps the unreadable text; one with no statements gets
        // the no-statement text.
        if (file.exec(
                QStringLiteral("Select StmID || ' ' || StmDate From Statement Order By StmID Desc Limit 1"),
                {}, &rows)) {
            if (rows.isEmpty()) {
                newest = DataMessages::noStatement();
            } else {
                // The ID is the text before the first space of the joined row, and the date is the
                // text after it, up to any further space.
                const QString id = rows.first().section(QLatin1Char(' '), 0, 0);
                const QString date = rows.first().section(QLatin1Char(' '), 1, 1);
                newest = QStringLiteral("%1 (%2)").arg(id, DateCodeToThaiText(date));
            }
        }
        const QString moment = DateToThaiText(entry.moment.date()) + QLatin1Char(' ') +
                               entry.moment.time().toString(QStringLiteral("HH:mm:ss"));
        lines << DataMessages::backupLine(moment, entry.path, newest);
    }
    if (lines.isEmpty())
        lines << DataMessages::noBackups(Backups::folder(databasePath));
    return lines;
}

} // namespace Restore
