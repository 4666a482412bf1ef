#include "store/instancelock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

InstanceLock::Result InstanceLock::acquire(const QString& databasePath)
{
    // flock locks are separate from the fcntl locks SQLite takes, so they cannot disturb them.
    const int fd = ::open(QFile::encodeName(databasePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? HeldElsewhere : Unavailable;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    return Acquired;
}
