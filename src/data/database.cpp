#include "data/database.h"

#include "data/datasource.h"
#include "data/schema.h"

#include <QFileInfo>
#include <QSqlError>
#include <QUrl>

namespace {

const QString ConnectionName = QStringLiteral("brimvale");

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx"))) void zeroUpperVectorHalves()
{
    __builtin_ia32_vzeroupper();
}
#endif

// Something a GUI process loads leaves the upper halves of the AVX registers in use, and Qt's
// prepare-and-bind code can do so again; SQLite's SSE arithmetic then pays a transition penalty
// on every instruction (the sums of a year of statements ran 1.7 times slower than in a console
// process). Clearing them just before SQLite runs a statement costs one instruction.
void clearVectorState()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        zeroUpperVectorHalves();
#endif
}

QString describe(const QSqlQuery& query, const QString& sql)
{
    return query.lastError().text() + QStringLiteral("\n") + sql;
}

QSqlQuery prepared(const QString& sql, const QVariantList& values)
{
    QSqlDatabase db = SharedConnection();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DatabaseError(describe(query, sql));
    for (const QVariant& value : values) {
        // An empty text from a field is often a null QString, which the driver would bind as NULL;
        // texts are stored as texts. A NULL is bound only from an empty QVariant.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.addBindValue(QString::fromLatin1(""));
        else
            query.addBindValue(value);
    }
    clearVectorState();
    if (!query.exec())
        throw DatabaseError(describe(query, sql));
    return query;
}

} // namespace

void OpenDatabase(const QString& databasePath, const QString& dataSourceName)
{
    if (!dataSourceName.isEmpty())
        RegisterDataSource(databasePath, dataSourceName);

    const QString path = QFileInfo(databasePath).absoluteFilePath();
    if (!QFileInfo(path).isFile())
        throw DatabaseError(QStringLiteral("ไม่พบไฟล์ฐานข้อมูล %1").arg(path));

    CloseDatabase();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
    // mode=rw: an existing file only; a mistyped path must not leave an empty database behind.
    db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=2000"));
    try {
        if (!db.open())
            throw DatabaseError(QStringLiteral("เปิดฐานข้อมูล %1 ไม่ได้: %2").arg(path, db.lastError().text()));
        // Reading the header first: a file that is not a database fails here, before anything is written.
        Schema::migrate(db);
        QSqlQuery pragma(db);
        if (!pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL")) ||
            !pragma.exec(QStringLiteral("PRAGMA synchronous = FULL")))
            throw DatabaseError(QStringLiteral("เปิดฐานข้อมูล %1 ไม่ได้: %2").arg(path, pragma.lastError().text()));
    } catch (const DatabaseError& error) {
        CloseDatabase();
        if (error.message().contains(path))
            throw;
        throw DatabaseError(QStringLiteral("ฐานข้อมูล %1 ใช้งานไม่ได้: %2").arg(path, error.message()));
    }
}

void CloseDatabase()
{
    if (!QSqlDatabase::contains(ConnectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(ConnectionName);
}

bool IsDatabaseOpen()
{
    return QSqlDatabase::contains(ConnectionName) && QSqlDatabase::database(ConnectionName, false).isOpen();
}

QSqlDatabase SharedConnection()
{
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("ยังไม่ได้เปิดฐานข้อมูล"));
    return db;
}

QSqlQuery OpenRecordset(const QString& sql, const QVariantList& values)
{
    return prepared(sql, values);
}

int ExecuteSql(const QString& sql, const QVariantList& values)
{
    QSqlQuery query = prepared(sql, values);
    return query.numRowsAffected();
}

QVariant SelectValue(const QString& sql, const QVariantList& values)
{
    QSqlQuery query = prepared(sql, values);
    return query.next() ? query.value(0) : QVariant();
}

Transaction::Transaction()
{
    ExecuteSql(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    try {
        ExecuteSql(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError&) {
        // SQLite has already rolled back when the failing statement ended the transaction.
    }
}

void Transaction::commit()
{
    ExecuteSql(QStringLiteral("COMMIT"));
    m_open = false;
}
