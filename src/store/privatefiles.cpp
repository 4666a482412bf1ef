/*
 * Keeps the program's files readable by their owner alone, using POSIX calls. narrow strips the
 * group and other bits from a path that already exists. createEmpty and copy make new files with
 * O_EXCL and mode 0600, so they never overwrite an existing file. Both keep errno across their
 * cleanup closes so callers can report the first failure. narrowAtStart walks the database, its
 * journal files, the backups folder, each listed backup and the set-aside files in turn.
 */
#include "store/privatefiles.h"

#include "store/backups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

namespace {

constexpr mode_t OwnerOnly = S_IRWXU;
constexpr mode_t FileMode = S_IRUSR | S_IWUSR;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Writes all of `size` bytes, resuming after a signal or a short write.
bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        // A signal before any byte was written retries the same write; a return of zero or any
        // other error ends the loop as a failure.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

bool narrow(const QString& path)
{
    struct stat status;
    if (::stat(encoded(path).constData(), &status) != 0)
        return false;
    // Only the permission, setuid, setgid and sticky bits are kept. For example, 0644 leaves 0044
    // outside the owner and is changed to 0600, while 0600 returns true with no chmod call.
    const mode_t mode = status.st_mode & 07777;
    if ((mode & ~OwnerOnly) == 0)
        return true;
    return ::chmod(encoded(path).constData(), mode & OwnerOnly) == 0;
}

bool makeFolder(const QString& path)
{
    return QDir().mkpath(path) && narrow(path);
}

bool createEmpty(const QString& path)
{
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FileMode);
    if (fd < 0)
        return false;
    // The umask may have taken the owner's own bits away.
    const bool set = ::fchmod(fd, FileMode) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return set;
}

bool copy(const QString& from, const QString& to)
{
    const int in = ::open(encoded(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    if (!createEmpty(to)) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }
    // createEmpty closes its descriptor, so the new empty file is opened again for writing; if
    // that fails the loop never runs and the file is removed below.
    const int out = ::open(encoded(to).constData(), O_WRONLY | O_CLOEXEC);
    bool copied = out >= 0;
    char buffer[1 << 16];
    while (copied) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        copied = writeAll(out, buffer, got);
    }
    // A failed sync counts as a failed copy, so the new file is unlinked.
    copied = copied && ::fsync(out) == 0;
    const int saved = errno;
    if (out >= 0)
        ::close(out);
    ::close(in);
    if (!copied)
        ::unlink(encoded(to).constData());
    errno = saved;
    return copied;
}

void narrowDatabase(const QString& path)
{
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        if (QFileInfo::exists(path + suffix))
            narrow(path + suffix);
    }
}

void narrowAtStart(const QString& databasePath, bool ownFolder)
{
    const QFileInfo database(databasePath);
    if (ownFolder)
        narrow(database.absolutePath());
    narrowDatabase(database.absoluteFilePath());
    const QString backups = Backups::folder(databasePath);
    if (QFileInfo(backups).isDir())
        narrow(backups);
    for (const Backups::Entry& entry : Backups::list(databasePath))
        narrowDatabase(entry.path);
    const QDir folder = database.absoluteDir();
    const QStringList replaced =
        folder.entryList({database.completeBaseName() + QStringLiteral("-replaced-*")}, QDir::Files);
    for (const QString& name : replaced)
        narrow(folder.filePath(name));
}

} // namespace PrivateFiles
