/*
 * Names, lists, writes and prunes copies of the database. Routine copies go in folder() beside the
 * database under a name that carries their moment; copies before a reset sit beside the database
 * itself. list() merges both kinds by reading the moment back out of each name. write() fills a
 * ".partial" file with VACUUM INTO, checks it, syncs it, renames it to the target and then syncs
 * the folder. writeRoutine() makes the folder, picks a free name, writes the copy and then prunes.
 */
#include "store/backups.h"

#include "store/integritycheck.h"
#include "store/privatefiles.h"
#include "store/sqlitefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace Backups {

namespace {

// A file is written under its target name plus this suffix. routinePath treats a name as taken
// while its partial file exists.
const QString PartialSuffix = QStringLiteral(".partial");
const QString MomentFormat = QStringLiteral("yyyyMMdd-HHmmss");

// Group 1 is the moment. A "-n" suffix added for a repeated name is left out, so such a copy gets
// the same moment as the copy without it.
const QRegularExpression& routineName()
{
    static const QRegularExpression name(QStringLiteral("^Brimvale-(\\d{8}-\\d{6})(-\\d+)?\\.db$"));
    return name;
}

const QRegularExpression& resetName()
{
    static const QRegularExpression name(QStringLiteral("^Brimvale-before-reset-(\\d{8}-\\d{6})\\.db$"));
    return name;
}

// The glob narrows the folder first. Names that fail the pattern, or whose moment does not parse
// to a valid date and time, are skipped.
QList<Entry> entriesIn(const QString& dir, const QRegularExpression& pattern)
{
    QList<Entry> entries;
    const QStringList names = QDir(dir).entryList({QStringLiteral("Brimvale-*.db")}, QDir::Files);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QDateTime moment = QDateTime::fromString(match.captured(1), MomentFormat);
        if (moment.isValid())
            entries.append({QDir(dir).filePath(name), moment});
    }
    return entries;
}

void sortNewestFirst(QList<Entry>& entries)
{
    // Equal moments are ordered by path, descending, so the order does not depend on the folder
    // listing.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.moment != b.moment)
            return a.moment > b.moment;
        return a.path > b.path;
    });
}

bool syncPath(const QString& path, bool directory)
{
    // A folder is opened read-only with O_DIRECTORY and a file read-write. A failed open or fsync
    // gives false.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void removeQuietly(const QString& path)
{
    // Also removes SQLite's journal and WAL side files. A missing file is no failure.
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

} // namespace

QString folder(const QString& databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("backups"));
}

QString routinePath(const QString& databasePath, const QDateTime& now)
{
    const QDir dir(folder(databasePath));
    const QString stem = QStringLiteral("Brimvale-") + now.toString(MomentFormat);
    QString path = dir.filePath(stem + QStringLiteral(".db"));
    // The suffix starts at 2: if the plain name or its partial file exists, "-2.db" is tried, then
    // "-3.db", and so on.
    for (int n = 2; QFileInfo::exists(path) || QFileInfo::exists(path + PartialSuffix); ++n)
        path = dir.filePath(stem + QStringLiteral("-%1.db").arg(n));
    return path;
}

QList<Entry> list(const QString& databasePath)
{
    QList<Entry> entries = entriesIn(folder(databasePath), routineName());
    // Reset copies are looked for in the database's own folder, not in the backups folder.
    entries += entriesIn(QFileInfo(databasePath).absolutePath(), resetName());
    sortNewestFirst(entries);
    return entries;
}

QString newest(const QString& databasePath)
{
    const QList<Entry> entries = list(databasePath);
    return entries.isEmpty() ? QString() : entries.first().path;
}

bool takenOn(const QString& databasePath, QDate day)
{
    // Only routine copies count, matched by the calendar day of the moment in their names.
    const QList<Entry> entries = entriesIn(folder(databasePath), routineName());
    return std::any_of(entries.begin(), entries.end(),
                       [day](const Entry& entry) { return entry.moment.date() == day; });
}

QString write(const QString& databasePath, const QString& target, Interrupter* interrupter)
{
    if (QFileInfo::exists(target))
        return QStringLiteral("%1: File exists").arg(QDir::toNativeSeparators(target));
    const QString dir = QFileInfo(target).absolutePath();
    const QString partial = target + PartialSuffix;
    // Clears what an earlier interrupted attempt at this target left behind.
    removeQuietly(partial);

    // VACUUM INTO fills an empty file, which keeps the mode it was made with.
    if (!PrivateFiles::createEmpty(partial))
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(partial), qt_error_string(errno));
    QString error;
    {
        // The source lives only in this block, so it is gone before the check reads the copy.
        SqliteFile source(databasePath, SqliteFile::ReadOnly);
        if (!source.isOpen()) {
            removeQuietly(partial);
            return source.error();
        }
        if (interrupter)
            interrupter->attach(source.handle());
        // One read transaction: every page comes from the same committed moment, and the
        // counter's writes go on in the write-ahead log meanwhile. The copy comes out compact
        // and in rollback mode, a single self-contained file.
        if (!source.exec(QStringLiteral("VACUUM INTO ?"), {partial}))
            error = source.error();
        if (interrupter)
            interrupter->detach();
    }
    if (error.isEmpty()) {
        // The copy is checked on its own. An empty detail still gives a reason, so the error is
        // never left empty on failure.
        const IntegrityCheck::Outcome check =
            IntegrityCheck::run(partial, false, SqliteFile::Immutable, interrupter);
        if (!check.sound)
            error = check.detail.isEmpty() ? QStringLiteral("quick_check failed") : check.detail;
    }
    // The data reaches the disk before the rename, so the target never names a file with content
    // still unwritten.
    if (error.isEmpty() && !syncPath(partial, false))
        error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(partial), qt_error_string(errno));
    if (error.isEmpty() &&
        ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
        error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), qt_error_string(errno));
    // On any failure only the partial file is removed. The target was never created.
    if (!error.isEmpty()) {
        removeQuietly(partial);
        return error;
    }
    // Makes the rename itself durable. Its result is ignored, since the copy is already complete.
    syncPath(dir, true);
    return QString();
}

QString writeRoutine(const QString& databasePath, const QDateTime& now, QString* written,
                     Interrupter* interrupter)
{
    const QString dir = folder(databasePath);
    if (!PrivateFiles::makeFolder(dir))
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(dir), qt_error_string(errno));
    const QString target = routinePath(databasePath, now);
    const QString error = write(databasePath, target, interrupter);
    if (!error.isEmpty())
        return error;
    if (written)
        *written = target;
    // Pruning runs only after a successful write.
    prune(databasePath);
    return QString();
}

void prune(const QString& databasePath, int keep)
{
    const QString dir = folder(databasePath);
    QList<Entry> entries = entriesIn(dir, routineName());
    sortNewestFirst(entries);
    // Everything from index `keep` on is removed. With keep 3 and 5 copies, the two oldest go.
    // With keep at or above the count, nothing goes.
    for (qsizetype i = keep; i < entries.size(); ++i)
        QFile::remove(entries.at(i).path);
    const QStringList leftovers =
        QDir(dir).entryList({QStringLiteral("*") + PartialSuffix + QStringLiteral("*")}, QDir::Files);
    for (const QString& name : leftovers)
        QFile::remove(QDir(dir).filePath(name));
}

} // namespace Backups
