#include "store/logchain.h"

#include "store/databaseerror.h"
#include "store/plainstatement.h"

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

} // namespace

QString hash(const QString& previous, const Fields& fields, const QString& stated)
{
    QCryptographicHash hasher(QCryptographicHash::Sha256);
    hasher.addData(previous.toUtf8());
    for (const QString* text : {&fields.time, &fields.operatorName, &fields.action, &fields.comId,
                                &fields.stmId, &fields.before, &fields.after})
        addPiece(hasher, *text);
    if (!stated.isEmpty())
        addPiece(hasher, stated);
    return QString::fromLatin1(hasher.result().toHex());
}

QString head(QSqlDatabase& db)
{
    QSqlQuery query = RunPlainStatement(db, HeadStatement);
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
        QSqlQuery rows = RunPlainStatement(
            db, QStringLiteral("Select LogID, LogTime, LogOperator, LogAction, LogComID, LogStmID,"
                               " LogBefore, LogAfter, LogHash, LogStated From AuditLog Order By LogID"));
        while (rows.next()) {
            const QString stored = rows.value(8).toString();
            if (!stored.isEmpty()) {
                previous = stored;
                continue;
            }
            previous = hash(previous,
                            {rows.value(1).toString(), rows.value(2).toString(), rows.value(3).toString(),
                             rows.value(4).toString(), rows.value(5).toString(), rows.value(6).toString(),
                             rows.value(7).toString()},
                            rows.value(9).toString());
            links.append({rows.value(0).toLongLong(), previous});
        }
    }
    for (const auto& [id, link] : std::as_const(links))
        RunPlainStatement(db, QStringLiteral("Update AuditLog Set LogHash = ? Where LogID = ?"), {link, id});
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
            .join(QStringLiteral(" || ")) +
        QStringLiteral(" || CASE WHEN NEW.LogStated <> '' THEN %1 ELSE '' END").arg(piece("LogStated"));
    return {
        // Whether the session's role has the rights of the record's owner. That role could rewrite
        // the books anyway, so it keeps its own clock and its own links (a copy's rows, the tests'
        // clocks); a counter's role gets the server's. The path is fixed, so no object of the
        // caller's own stands in for the record.
        QStringLiteral("CREATE OR REPLACE FUNCTION BooksOwner() RETURNS boolean LANGUAGE sql STABLE"
                       " SET search_path FROM CURRENT AS $$ SELECT pg_has_role((SELECT relowner FROM"
                       " pg_class WHERE oid = 'auditlog'::regclass), 'USAGE') $$"),
        // The moment a row is written, as stored (yyyy-MM-dd HH:mm:ss): the server's clock in the
        // time zone the owner's session had when it made the function, whatever zone the calling
        // session sets; `given` only for the owner's role.
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION ServerMoment(given text) RETURNS text LANGUAGE sql VOLATILE"
            " SET search_path FROM CURRENT SET TimeZone FROM CURRENT AS $$ SELECT CASE"
            " WHEN given IS NOT NULL AND given <> '' AND BooksOwner() THEN given"
            " ELSE to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS') END $$"),
        // The time is set before the hash, which covers it and the moment the counter gave, and
        // after the writers' lock, so that times follow the rows' order.
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION AuditLogChain() RETURNS trigger LANGUAGE plpgsql"
            " SET search_path FROM CURRENT AS $$"
            " DECLARE previous text; trusted boolean := BooksOwner(); BEGIN"
            " IF NEW.LogHash <> '' AND trusted THEN RETURN NEW; END IF;"
            " PERFORM pg_advisory_xact_lock(%1);"
            " NEW.LogStated := CASE WHEN trusted THEN NEW.LogStated ELSE NEW.LogTime END;"
            " IF NOT trusted THEN NEW.LogTime := ServerMoment(NULL); END IF;"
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
