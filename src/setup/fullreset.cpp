/*
 * Clears the shop's records once the owner types the confirmation code, and only after a full copy
 * of the open SQLite file has been made beside it. Run trims the answer and stops on a blank or
 * wrong code. It then names the copy and fills it through SQLite's online backup on the shared
 * connection's own handle. Deletion runs only when the backup returned no error text.
 */
#include "setup/fullreset.h"

#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QUrl>

#include <sqlite3.h>

namespace FullReset {

namespace {

// Null when the driver is not SQLite; checking the type name keeps the cast from reading another
// driver's handle.
sqlite3* sharedHandle()
{
    const QVariant handle = SharedConnection().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Uses the handle's last message when there is a handle, otherwise the text for the result code.
QString sqliteMessage(sqlite3* db, int code)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
}

} // namespace

QString DatabaseFile()
{
    const QString name = SharedConnection().databaseName();
    if (!name.startsWith(QLatin1String("file:")))
        return QFileInfo(name).absoluteFilePath();
    // A "file:" URI with its query (mode=rw) after the path.
    return QUrl(name).toLocalFile();
}

// Names the copy to the second, in the database file's folder; a second reset within the same
// second yields the same name, which BackupDatabase refuses.
QString BackupPath(const QString& databaseFile, const QDateTime& now)
{
    const QString name = QStringLiteral("Brimvale-before-reset-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                         QStringLiteral(".db");
    return QFileInfo(databaseFile).absoluteDir().filePath(name);
}

QString BackupDatabase(const QString& target)
{
    // Refusing an existing file keeps an earlier backup from being overwritten.
    if (QFileInfo::exists(target))
        return QStringLiteral("มีไฟล์ %1 อยู่แล้ว").arg(QDir::toNativeSeparators(target));
    sqlite3* source = sharedHandle();
    if (!source)
        return QStringLiteral("ฐานข้อมูลที่เปิดอยู่ไม่ใช่ SQLite");

    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(target.toUtf8().constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString error;
    if (rc != SQLITE_OK) {
        error = sqliteMessage(copy, rc);
    } else if (sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main")) {
        // All pages in one step; another program reading or writing the file only makes us wait.
        for (int attempt = 0; attempt < 50; ++attempt) {
            // Up to 50 tries 100 ms apart, about five seconds, before a busy or locked file counts
            // as failure.
            rc = sqlite3_backup_step(backup, -1);
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                break;
            sqlite3_sleep(100);
        }
        sqlite3_backup_finish(backup);
        // Only DONE is success, so a copy still busy after the last try is reported here.
        if (rc != SQLITE_DONE)
            error = QString::fromUtf8(sqlite3_errstr(rc));
        else if (sqlite3_errcode(copy) != SQLITE_OK)
            error = sqliteMessage(copy, sqlite3_errcode(copy));
    } else {
        error = sqliteMessage(copy, sqlite3_errcode(copy));
    }
    // A failed close is an error only when no earlier one is already kept.
    if (sqlite3_close(copy) != SQLITE_OK && error.isEmpty())
        error = sqliteMessage(copy, SQLITE_ERROR);
    if (!error.isEmpty()) {
        // Half a copy must not pass for a complete one.
        QFile::remove(target);
        QFile::remove(target + QStringLiteral("-journal"));
        QFile::remove(target + QStringLiteral("-wal"));
        QFile::remove(target + QStringLiteral("-shm"));
    }
    return error;
}

void DeleteAllData()
{
    Transaction transaction;
    // All four changes commit together. Members whose MemIsCard is not '0' are kept, and computers
    // stay, with ComRecSts reset.
    ExecuteSql(QStringLiteral("Delete From Statement"));
    ExecuteSql(QStringLiteral("Delete From StatementDelete"));
    ExecuteSql(QStringLiteral("Delete From Member Where MemIsCard='0' "));
    ExecuteSql(QStringLiteral("Update Computer Set ComRecSts='0'"));
    transaction.commit();
}

Result Run(const QString& answer, const QDateTime& now)
{
    Result result;
    const QString code = answer.trimmed();
    // A blank answer returns the Result as constructed, and no backup is tried.
    if (code.isEmpty())
        return result;
    if (code != ConfirmationCode) {
        result.outcome = Result::WrongCode;
        return result;
    }
    // The path is returned even when the backup fails, so it can be shown with the error.
    result.backupPath = BackupPath(DatabaseFile(), now);
    result.error = BackupDatabase(result.backupPath);
    if (!result.error.isEmpty()) {
        result.outcome = Result::BackupFailed;
        return result;
    }
    DeleteAllData();
    result.outcome = Result::Cleared;
    return result;
}

} // namespace FullReset
