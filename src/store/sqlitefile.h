#pragma once

#include <QString>
#include <QVariant>

#include <mutex>

struct sqlite3;

// A connection of its own to one database file, outside the shared one: for checking and copying
// the file in the background, and for looking at copies. Closed on destruction.
class SqliteFile
{
public:
    enum Mode {
        ReadOnly,  // sees the committed content; never blocks the counter's writes
        Immutable, // a file nobody writes (a copy): no lock, no -wal or -shm beside it
        ReadWrite,
    };
    SqliteFile(const QString& path, Mode mode);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    bool isOpen() const { return m_db != nullptr && m_code == 0; }
    sqlite3* handle() const { return m_db; }
    // SQLite's result code and text of the last failure.
    int code() const { return m_code; }
    QString error() const { return m_error; }

    // Runs one statement with bound texts; gives the first column of every row, or false on failure.
    bool exec(const QString& sql, const QStringList& values = {}, QStringList* rows = nullptr);
    // The first column of the first row, or a null value (also on failure).
    QVariant value(const QString& sql);

private:
    void fail(int code);
    sqlite3* m_db = nullptr;
    int m_code = 0;
    QString m_error;
};

// Lets another thread stop the statement a background job runs, and the jobs after it.
class Interrupter
{
public:
    void attach(sqlite3* db);
    void detach();
    void interrupt();
    bool interrupted() const;

private:
    mutable std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    bool m_interrupted = false;
};
