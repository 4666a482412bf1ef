#include "store/dialect.h"

#include "store/database.h"
#include "store/engine.h"
#include "store/schema.h"
#include "store/schemapostgres.h"

namespace Dialect {

namespace {

bool onServer()
{
    return CurrentEngine() == Engine::PostgreSQL;
}

// Any number will do as long as every program on the database takes the same one.
constexpr qint64 WriterLockKey = Q_INT64_C(0x4272696D76616C65);

} // namespace

QString equalsAnyCase(const QString& column)
{
    // The server's columns compare in byte order ("C"), where upper() folds Latin letters only.
    if (onServer())
        return QStringLiteral("upper(") + column + QStringLiteral(") = upper(?)");
    return column + QStringLiteral(" = ? Collate NoCase");
}

QString likeAnyCase(const QString& column)
{
    return column +
           (onServer() ? QStringLiteral(" ILike ? Escape '\\'") : QStringLiteral(" Like ? Escape '\\'"));
}

QString memberCodeOrder()
{
    if (!onServer())
        return Schema::MemberCodeOrder;
    return QLatin1Char(' ') + SchemaPostgres::memberCodeOrder();
}

QString wholeMinutes(const QString& moment)
{
    // Both read the text as a moment without a zone: only differences count.
    if (onServer())
        return QStringLiteral("floor(extract(epoch from Cast(NullIf(%1, '') As timestamp)) / 60)")
            .arg(moment);
    return QStringLiteral("unixepoch(%1) / 60").arg(moment);
}

QString notByIndex(const QString& column)
{
    // SQLite takes any index a condition allows; the server weighs the whole plan itself.
    return onServer() ? column : QLatin1Char('+') + column;
}

QString offsetOnly()
{
    return onServer() ? QStringLiteral(" Limit All Offset ?") : QStringLiteral(" Limit -1 Offset ?");
}

QString tableCountStatement()
{
    if (onServer())
        return QStringLiteral("Select count(*) From pg_catalog.pg_tables Where schemaname = current_schema()"
                              " And tablename = lower(?)");
    return QStringLiteral("Select count(*) From sqlite_master Where type = 'table' And name = ?");
}

QStringList beginWrite()
{
    if (onServer())
        return {QStringLiteral("BEGIN"),
                QStringLiteral("Select pg_advisory_xact_lock(%1)").arg(WriterLockKey)};
    return {QStringLiteral("BEGIN IMMEDIATE")};
}

QString nameIndexRemove()
{
    return onServer()
               ? QString()
               : QStringLiteral(
                     "Insert Into MemberNameIndex (MemberNameIndex, rowid, MemName) Values ('delete', ?, ?)");
}

QString nameIndexAdd()
{
    return onServer() ? QString()
                      : QStringLiteral("Insert Into MemberNameIndex (rowid, MemName) Values (?, ?)");
}

QString nameIndexRebuild()
{
    return onServer() ? QString()
                      : QStringLiteral("Insert Into MemberNameIndex (MemberNameIndex) Values ('rebuild')");
}

Statement namesContaining(const QString& phrase, const QString& pattern, qint64 afterRank, int count)
{
    // The server's trigram index serves the LIKE itself.
    if (onServer())
        return {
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

bool isOneFile()
{
    return !onServer();
}

int otherConnections()
{
    if (!onServer())
        return 0;
    return SelectValue(QStringLiteral("Select count(*) From pg_stat_activity Where datname = current_database()"
                                      " And pid <> pg_backend_pid() And backend_type = 'client backend'"))
        .toInt();
}

} // namespace Dialect
