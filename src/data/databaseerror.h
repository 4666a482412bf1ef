#pragma once

#include <QString>

#include <stdexcept>

// Every failure of the database layer. The top level shows its text and ends the program.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
