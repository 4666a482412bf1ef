/*
 * Each Dialect method returns SQL text for the engine fixed at construction, picking the SQLite or
 * PostgreSQL form through onServer(). Callers splice the fragments into their own statements and
 * bind values in placeholder order. namesContaining, together and togetherWhile return whole
 * Statements whose values are already in that order. togetherWhile rewrites each write to depend
 * on a condition's row, then hands the list to together to merge into one WITH statement.
 */
#include "store/dialect.h"

#include "store/database.h"
#include "store/engine.h"
#include "store/schema.h"
#include "store/schemapostgres.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

} // namespace

Dialect::Dialect(Engine engine) : m_engine(engine) {}

bool Dialect::onServer() const
{
    return m_engine == Engine::PostgreSQL;
}

QString Dialect::equalsAnyCase(const QString& column, const QString& other) const
{
    // The server's columns compare in byte order ("C"), where upper() folds Latin letters only.
    if (onServer())
        return QStringLiteral("upper(") + column + QStringLiteral(") = upper(") + other + QLatin1Char(')');
    // The collation clause on the comparison makes SQLite fold Latin case only.
    return column + QStringLiteral(" = ") + other + QStringLiteral(" Collate NoCase");
}

QString Dialect::likeAnyCase(const QString& column) const
{
    // Both forms declare backslash as the escape, so the same pattern, with % and _ escaped by a
    // backslash, works on either engine.
    return column +
           (onServer() ? QStringLiteral(" ILike ? Escape '\\'") : QStringLiteral(" Like ? Escape '\\'"));
}

QString Dialect::memberCodeOrder() const
{
    if (!onServer())
        return Schema::MemberCodeOrder;
    // The server's order text comes from SchemaPostgres, prefixed here with a space.
    return QLatin1Char(' ') + SchemaPostgres::memberCodeOrder();
}

QString Dialect::wholeMinutes(const QString& moment) const
{
    // Both read the text as a moment without a zone: only differences count.
    if (onServer())
        return QStringLiteral("floor(extract(epoch from Cast(NullIf(%1, '') As timestamp)) / 60)")
            .arg(moment);
    // unixepoch gives seconds, and integer division drops the rest. For example '1970-01-01
    // 00:02:59' gives 179 / 60 = 2. On the server, NullIf turns an empty text into null instead of
    // failing the cast.
    return QStringLiteral("unixepoch(%1) / 60").arg(moment);
}

QString Dialect::notByIndex(const QString& column) const
{
    // SQLite takes any index a condition allows; the server weighs the whole plan itself.
    return onServer() ? column : QLatin1Char('+') + column;
}

QString Dialect::offsetOnly() const
{
    // SQLite needs a Limit before Offset, and -1 there means no limit.
    return onServer() ? QStringLiteral(" Limit All Offset ?") : QStringLiteral(" Limit -1 Offset ?");
}

QString Dialect::tableCountStatement() const
{
    if (onServer())
        return QStringLiteral("Select count(*) From pg_catalog.pg_tables Where schemaname = current_schema()"
                              " And tablename = lower(?)");
    // The server keeps unquoted table names in lower case, so the bound name is lowered to match.
    return QStringLiteral("Select count(*) From sqlite_master Where type = 'table' And name = ?");
}

QStringList Dialect::beginWrite() const
{
    if (onServer())
        return {QStringLiteral("BEGIN"),
                QStringLiteral("Select pg_advisory_xact_lock(%1)").arg(WriterLockKey)};
    // IMMEDIATE takes the write lock at BEGIN, so a second writer is held up there and not partway
    // through its work.
    return {QStringLiteral("BEGIN IMMEDIATE")};
}

QString Dialect::nameIndexRemove() const
{
    // A write to the column named after the index itself is a command to the full-text index, not
    // a row. The empty text on the server tells callers there is nothing to run.
    return onServer()
               ? QString()
               : QStringLiteral(
                     "Insert Into MemberNameIndex (MemberNameIndex, rowid, MemName) Values ('delete', ?, ?)");
}

QString Dialect::nameIndexAdd() const
{
    return onServer() ? QString()
                      : QStringLiteral("Insert Into MemberNameIndex (rowid, MemName) Values (?, ?)");
}

QString Dialect::nameIndexRebuild() const
{
    return onServer() ? QString()
                      : QStringLiteral("Insert Into MemberNameIndex (MemberNameIndex) Values ('rebuild')");
}

// Paging is by rank: the caller passes the last NameRank it received as `afterRank` to get the
// next `count` names.
Dialect::Statement Dialect::namesContaining(const QString& phrase, const QString& pattern, qint64 afterRank,
                                            int count) const
{
    // The server's trigram index serves the LIKE itself.
    if (onServer())
        return {
            // The values follow the placeholders: rank, then pattern, then limit.
            QStringLiteral("Select NameRank, MemID, MemName From MemberNameOrder Where NameRank > ? And ") +
                likeAnyCase(QStringLiteral("MemName")) + QStringLiteral(" Order By NameRank Limit ?"),
            {afterRank, pattern, count}};
    // The index gives its candidates in rank order, that is in name order; LIKE keeps exactly
    // those the plain scan finds (the index also folds the case of letters LIKE does not).
    return {QStringLiteral(
                "Select o.NameRank, o.MemID, o.MemName From MemberNameIndex Cross Join MemberNameOrder o"
                " On o.NameRank = MemberNameIndex.rowid Where MemberNameIndex Match ?"
                " And MemberNameIndex.rowid > ? And o.MemName Like ? Escape '\\'"
                " Order By MemberNameIndex.rowid Limit ?"),
            {phrase, afterRank, pattern, count}};
}

QList<Dialect::Statement> Dialect::together(const QList<Statement>& writes) const
{
    // A single write, or none, is already one round trip and is returned unchanged.
    if (!onServer() || writes.size() < 2)
        return writes;
    Statement one;
    // Every write but the last becomes a named part, so writes A, B, C give "With w0 As (A), w1 As
    // (B) C". The values are concatenated in the same order as their placeholders appear.
    for (qsizetype i = 0; i + 1 < writes.size(); ++i) {
        one.sql += (i == 0 ? QStringLiteral("With ") : QStringLiteral(", ")) +
                   QStringLiteral("w%1 As (").arg(i) + writes.at(i).sql + QLatin1Char(')');
        one.values += writes.at(i).values;
    }
    one.sql += QLatin1Char(' ') + writes.last().sql;
    one.values += writes.last().values;
    return {one};
}

std::optional<Dialect::Statement> Dialect::togetherWhile(const Statement& condition,
                                                         const QList<Statement>& writes) const
{
    if (!onServer() || writes.isEmpty())
        return std::nullopt;
    // The Values list becomes a Select over w0, so the row is inserted once for each row the
    // condition finds and not at all when it finds none.
    static const QRegularExpression insert(
        QStringLiteral("^(Insert Into \\S+ \\([^)]*\\)) Values \\((.*)\\)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // The lazy match splits at the first " Where ", which is why a subquery before it cannot be
    // handled.
    static const QRegularExpression change(QStringLiteral("^((?:Update|Delete) .*?) Where (.*)$"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    // The condition goes first, so together names it w0, the name the rewritten writes refer to.
    QList<Statement> guarded{{condition.sql, condition.values}};
    for (const Statement& write : writes) {
        Statement made{write.sql, write.values};
        if (const QRegularExpressionMatch found = insert.match(write.sql); found.hasMatch())
            made.sql = found.captured(1) + QStringLiteral(" Select ") + found.captured(2) +
                       QStringLiteral(" From w0");
        else if (const QRegularExpressionMatch found = change.match(write.sql); found.hasMatch())
            made.sql = found.captured(1) + QStringLiteral(" Where (") + found.captured(2) +
                       QStringLiteral(") And Exists (Select 1 From w0)");
        else
            throw std::logic_error("a write that cannot wait for a condition: " + write.sql.toStdString());
        guarded << made;
    }
    // guarded holds the condition and at least one write, so together returns exactly one
    // statement.
    return together(guarded).constFirst();
}

bool Dialect::isOneFile() const
{
    return !onServer();
}
