#pragma once

#include <QString>

// Holds the database file for this program alone while it runs: statement numbering relies on one
// writer. Another program's ODBC readers are not affected.
class InstanceLock
{
public:
    enum Result { Acquired, HeldElsewhere, Unavailable };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Unavailable: the file could not be opened for locking; opening the database reports why.
    Result acquire(const QString& databasePath);

private:
    int m_fd = -1;
};
