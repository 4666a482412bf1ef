#include "store/counterrole.h"

#include "store/databaseerror.h"
#include "store/datamessages.h"
#include "store/plainstatement.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>

namespace CounterRole {

namespace {

constexpr int ScramRounds = 4096;

QByteArray hmac(const QByteArray& key, const QByteArray& message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// PBKDF2-HMAC-SHA-256 of one block, the length of SCRAM-SHA-256's salted password.
QByteArray saltedPassword(const QByteArray& password, const QByteArray& salt)
{
    QByteArray block = hmac(password, salt + QByteArray("\x00\x00\x00\x01", 4));
    QByteArray result = block;
    for (int round = 1; round < ScramRounds; ++round) {
        block = hmac(password, block);
        for (int i = 0; i < result.size(); ++i)
            result[i] = char(result.at(i) ^ block.at(i));
    }
    return result;
}

// A statement with names in it (a role, a table), which PostgreSQL takes only as identifiers,
// never as bound values: each quoted by the driver.
void runWithNames(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw DatabaseError(query.lastError().text());
}

QString quoted(QSqlDatabase& db, const QString& name)
{
    return db.driver()->escapeIdentifier(name, QSqlDriver::TableName);
}

QVariant value(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query = RunPlainStatement(db, sql, values);
    return query.next() ? query.value(0) : QVariant();
}

// The tables and views of the shop's schema, with what each one's kind ('r' table, 'v' view).
QList<std::pair<QString, QString>> shopRelations(QSqlDatabase& db)
{
    QSqlQuery query =
        RunPlainStatement(db, QStringLiteral("Select c.relname, c.relkind From pg_class c"
                                             " Where c.relnamespace = current_schema()::regnamespace"
                                             " And c.relkind In ('r', 'p', 'v') Order By c.relname"));
    QList<std::pair<QString, QString>> found;
    while (query.next())
        found.append({query.value(0).toString(), query.value(1).toString()});
    return found;
}

// What the counter's role may do with each of the shop's relations: the record only read and
// added to, the schema's version only read (an upgrade is the owner's).
QString rightsOn(const QString& relation, const QString& kind)
{
    if (kind == QLatin1String("v") || relation == QLatin1String("schemaversion"))
        return QStringLiteral("SELECT");
    if (relation == QLatin1String("auditlog"))
        return QStringLiteral("SELECT, INSERT");
    return QStringLiteral("SELECT, INSERT, UPDATE, DELETE");
}

} // namespace

bool isGoodName(const QString& name)
{
    static const QRegularExpression shape(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    if (!shape.match(name).hasMatch() || name.startsWith(QLatin1String("pg_")))
        return false;
    // Names SQL gives a meaning of its own where a role is named.
    static const QStringList special = {QStringLiteral("public"),       QStringLiteral("none"),
                                        QStringLiteral("all"),          QStringLiteral("user"),
                                        QStringLiteral("current_user"), QStringLiteral("current_role"),
                                        QStringLiteral("session_user"), QStringLiteral("postgres")};
    return !special.contains(name);
}

bool isGoodPassword(const QString& password)
{
    if (password.size() < 8 || password.size() > 128)
        return false;
    for (const QChar c : password) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

QString scramVerifier(const QString& password, const QByteArray& salt)
{
    const QByteArray salted = saltedPassword(password.toUtf8(), salt);
    const QByteArray clientKey = hmac(salted, QByteArrayLiteral("Client Key"));
    const QByteArray storedKey = QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
    const QByteArray serverKey = hmac(salted, QByteArrayLiteral("Server Key"));
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(ScramRounds)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(storedKey.toBase64()),
             QString::fromLatin1(serverKey.toBase64()));
}

bool ownsBooks(QSqlDatabase& db)
{
    return value(db, QStringLiteral("Select pg_has_role(c.relowner, 'USAGE') From pg_class c"
                                    " Where c.oid = to_regclass('schemaversion')"))
        .toBool();
}

QString firstTableOutOfReach(QSqlDatabase& db)
{
    return value(db, QStringLiteral(
                         "Select c.relname From pg_class c"
                         " Where c.relnamespace = current_schema()::regnamespace"
                         " And c.relkind In ('r', 'p') And (Not has_table_privilege(c.oid, 'SELECT')"
                         " Or (c.relname <> 'schemaversion' And Not has_table_privilege(c.oid, 'INSERT')))"
                         " Order By c.relname Limit 1"))
        .toString();
}

void add(QSqlDatabase& db, const QString& name, const QString& password)
{
    if (!isGoodName(name))
        throw DatabaseError(DataMessages::badRoleName(name));
    if (!isGoodPassword(password))
        throw DatabaseError(DataMessages::badRolePassword());
    if (!ownsBooks(db))
        throw DatabaseError(
            DataMessages::roleNeedsOwner(value(db, QStringLiteral("Select current_user")).toString()));
    if (!value(db, QStringLiteral("Select 1 From pg_roles Where rolname = ?"), {name}).isNull())
        throw DatabaseError(DataMessages::roleExists(name));

    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    const QByteArray salt(reinterpret_cast<const char*>(random), sizeof random);
    const QString verifier = scramVerifier(password, salt);
    const QString role = quoted(db, name);
    const QString schema = quoted(db, value(db, QStringLiteral("Select current_schema()")).toString());
    const QString database = quoted(db, value(db, QStringLiteral("Select current_database()")).toString());

    runWithNames(db, QStringLiteral("BEGIN"));
    try {
        // The verifier holds only base64 digits, "$" and ":"; quoted as a literal all the same.
        runWithNames(db,
                     QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION"
                                    " NOBYPASSRLS PASSWORD '%2'")
                         .arg(role, QString(verifier).replace(QLatin1Char('\''), QStringLiteral("''"))));
        runWithNames(db, QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(database, role));
        runWithNames(db, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, role));
        for (const auto& [relation, kind] : shopRelations(db))
            runWithNames(db, QStringLiteral("GRANT %1 ON %2.%3 TO %4")
                                 .arg(rightsOn(relation, kind), schema, quoted(db, relation), role));
        // Rows of identity columns are numbered without rights on their sequences; none is given,
        // so the record's counter can't be set back. Tables a later version adds come with the
        // working tables' rights (the owner's upgrade makes them).
        runWithNames(
            db, QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT SELECT, INSERT, UPDATE, DELETE"
                               " ON TABLES TO %2")
                    .arg(schema, role));
        runWithNames(db, QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

} // namespace CounterRole
