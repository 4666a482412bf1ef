/*
 * Opens a separate SQLite handle on one file and runs single statements on it, giving back only
 * the first column of each row as text. Every failure leaves its result code and message in m_code
 * and m_error. value() is built on exec(). Interrupter keeps its flag and its handle under one
 * mutex, so interrupt() from another thread reaches whichever handle is attached, even one
 * attached later.
 */
#include "store/sqlitefile.h"

#include <QUrl>

#include <sqlite3.h>

SqliteFile::SqliteFile(const QString& path, Mode mode)
{
    QByteArray name;
    int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    // The path becomes a percent-encoded file URI because SQLITE_OPEN_URI is set, which lets
    // Immutable append the immutable=1 parameter.
    QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    switch (mode) {
    case ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Immutable:
        flags |= SQLITE_OPEN_READONLY;
        uri += QStringLiteral("?immutable=1");
        break;
    case ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    }
    name = uri.toUtf8();
    // SQLite usually still allocates the handle when opening fails, so fail() can read its message
    // and the destructor closes it.
    const int rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    else
        sqlite3_extended_result_codes(m_db, 1);
}

SqliteFile::~SqliteFile()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

void SqliteFile::fail(int code)
{
    m_code = code;
    m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
}

bool SqliteFile::exec(const QString& sql, const QStringList& values, QStringList* rows)
{
    if (!m_db)
        return false;
    // Clearing first makes code() and error() describe only this call.
    m_code = 0;
    m_error.clear();
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement, nullptr);
    if (rc != SQLITE_OK) {
        fail(rc);
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray value = values.at(i).toUtf8();
        // Parameters are numbered from 1. SQLITE_TRANSIENT makes SQLite copy the text, because
        // `value` is destroyed after each iteration.
        sqlite3_bind_text(statement, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (rows)
            *rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    // The statement is finalized before rc is checked, so it is released on both paths.
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        fail(rc);
        return false;
    }
    return true;
}

QVariant SqliteFile::value(const QString& sql)
{
    QStringList rows;
    if (!exec(sql, {}, &rows) || rows.isEmpty())
        return QVariant();
    return rows.first();
}

void Interrupter::attach(sqlite3* db)
{
    std::lock_guard lock(m_mutex);
    m_db = db;
    // An interrupt() that came before the handle was attached is applied now, so the later job
    // still stops.
    if (m_interrupted && m_db)
        sqlite3_interrupt(m_db);
}

void Interrupter::detach()
{
    std::lock_guard lock(m_mutex);
    m_db = nullptr;
}

void Interrupter::interrupt()
{
    std::lock_guard lock(m_mutex);
    m_interrupted = true;
    if (m_db)
        sqlite3_interrupt(m_db);
}

bool Interrupter::interrupted() const
{
    std::lock_guard lock(m_mutex);
    return m_interrupted;
}
