#pragma once

#include <QString>

#include <stdexcept>

// What went wrong with the database file or server, as far as the operator can act on it. Each
// kind has one message for a file and one for a server (datamessages.h).
enum class DatabaseFault {
    Other,
    Missing,
    NotADatabase,
    Damaged,
    ReadOnly,
    DiskFull,
    NewerVersion,
    InUse,
    TableMissing,
    Unreachable,    // no server answers at the address, or the connection broke
    Authentication, // the server refused the user
};

// Every failure of the database layer. The top level shows its text; a damaged file leaves the
// program running without writing, every other fault ends it.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString& message, DatabaseFault fault = DatabaseFault::Other)
        : std::runtime_error(message.toStdString()), m_message(message), m_fault(fault)
    {
    }
    const QString& message() const { return m_message; }
    DatabaseFault fault() const { return m_fault; }

private:
    QString m_message;
    DatabaseFault m_fault;
};
