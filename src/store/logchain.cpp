#include "store/logchain.h"

#include "store/databaseerror.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>

namespace LogChain {

namespace {

void addPiece(QCryptographicHash& hasher, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    hasher.addData(QByteArray::number(bytes.size()));
    hasher.addData(QByteArrayView(":"));
    hasher.addData(bytes);
}

QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DatabaseError(query.lastError().text());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(query.lastError().text());
    return query;
}

} // namespace

QString hash(const QString& previous, const Fields& fields)
{
    QCryptographicHash hasher(QCryptographicHash::Sha256);
    hasher.addData(previous.toUtf8());
    for (const QString* text : {&fields.time, &fields.operatorName, &fields.action, &fields.comId,
                                &fields.stmId, &fields.before, &fields.after})
        addPiece(hasher, *text);
    return QString::fromLatin1(hasher.result().toHex());
}

QString head(QSqlDatabase& db)
{
    QSqlQuery query = exec(db, HeadStatement);
    return query.next() ? query.value(0).toString() : QString();
}

QString shortCode(const QString& hash)
{
    if (hash.size() < 12)
        return {};
    return hash.mid(0, 4) + QLatin1Char('-') + hash.mid(4, 4) + QLatin1Char('-') + hash.mid(8, 4);
}

QString digitsOfCode(const QString& code)
{
    QString digits = code.toLower();
    digits.remove(QRegularExpression(QStringLiteral("[\\s-]")));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{4,64}$"));
    return hex.match(digits).hasMatch() ? digits : QString();
}

void chainUnchained(QSqlDatabase& db)
{
    QString previous;
    QList<std::pair<qint64, QString>> links;
    {
        QSqlQuery rows =
            exec(db, QStringLiteral("Select LogID, LogTime, LogOperator, LogAction, LogComID, LogStmID,"
                                    " LogBefore, LogAfter, LogHash From AuditLog Order By LogID"));
        while (rows.next()) {
            const QString stored = rows.value(8).toString();
            if (!stored.isEmpty()) {
                previous = stored;
                continue;
            }
            previous =
                hash(previous, {rows.value(1).toString(), rows.value(2).toString(), rows.value(3).toString(),
                                rows.value(4).toString(), rows.value(5).toString(), rows.value(6).toString(),
                                rows.value(7).toString()});
            links.append({rows.value(0).toLongLong(), previous});
        }
    }
    for (const auto& [id, link] : std::as_const(links))
        exec(db, QStringLiteral("Update AuditLog Set LogHash = ? Where LogID = ?"), {link, id});
}

QStringList serverStatements(qint64 writerLockKey)
{
    const auto piece = [](const char* column) {
        return QStringLiteral("octet_length(convert_to(NEW.%1, 'UTF8'))::text || ':' || NEW.%1")
            .arg(QLatin1String(column));
    };
    const QString pieces =
        QStringList{piece("LogTime"),  piece("LogOperator"), piece("LogAction"), piece("LogComID"),
                    piece("LogStmID"), piece("LogBefore"),   piece("LogAfter")}
            .join(QStringLiteral(" || "));
    return {
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION AuditLogChain() RETURNS trigger LANGUAGE plpgsql AS $$"
            " DECLARE previous text; BEGIN"
            " IF NEW.LogHash <> '' THEN RETURN NEW; END IF;"
            " PERFORM pg_advisory_xact_lock(%1);"
            " SELECT LogHash INTO previous FROM AuditLog ORDER BY LogID DESC LIMIT 1;"
            " NEW.LogHash := encode(sha256(convert_to(coalesce(previous, '') || %2, 'UTF8')), 'hex');"
            " RETURN NEW; END $$")
            .arg(writerLockKey)
            .arg(pieces),
        QStringLiteral("CREATE TRIGGER AuditLogChain BEFORE INSERT ON AuditLog FOR EACH ROW"
                       " EXECUTE FUNCTION AuditLogChain()"),
    };
}

} // namespace LogChain
