/*
 * Runs one statement on a forward-only query and returns it ready for reading, raising
 * DatabaseError with the driver's text on any failure.
 */
#include "store/plainstatement.h"

#include "store/databaseerror.h"

#include <QSqlError>

QSqlQuery RunPlainStatement(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (values.isEmpty()) {
        if (!query.exec(sql))
            throw DatabaseError(query.lastError().text());
        return query;
    }
    // Values bind by position, so their order must match the statement's placeholders.
    if (!query.prepare(sql))
        throw DatabaseError(query.lastError().text());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(query.lastError().text());
    return query;
}
