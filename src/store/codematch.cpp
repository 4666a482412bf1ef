/*
 * Builds SQL conditions and their bound values that match customer and member codes in any Latin
 * case. Each condition bounds the column by the code's upper-case and lower-case forms before the
 * dialect's case-blind comparison.
 */
#include "store/codematch.h"

#include "store/dialect.h"

namespace {

// `code` is "?" (a bound value) or another column.
QString anyCaseSql(const Dialect& dialect, const QString& column, const QString& code)
{
    // For "ab", "Ab" lies between "AB" and "ab" in binary order.
    return column + QStringLiteral(" Between upper(%1) And lower(%1) And ").arg(code) +
           dialect.equalsAnyCase(column, code);
}

} // namespace

CodeMatch CodeMatch::anyCase(const Dialect& dialect, const QString& column, const QString& code)
{
    // Three values are given, one for each "?" of the range and the comparison.
    return {anyCaseSql(dialect, column, QStringLiteral("?")), {code, code, code}};
}

CodeMatch CodeMatch::exactFirst(const Dialect& dialect, const QString& column, const QString& code)
{
    CodeMatch match = anyCase(dialect, column, code);
    // "column = ?" is true only for the exact code, so Desc puts it first.
    match.sql += QStringLiteral(" Order By ") + column + QStringLiteral(" = ? Desc Limit 1");
    match.values << code;
    return match;
}

QString CodeMatch::memberNamedBy(const Dialect& dialect, const QString& codeColumn)
{
    // SQLite's subqueries cannot order by a column of the outer statement: the exact code is
    // preferred by a condition instead.
    return QStringLiteral("(Select MemID From Member Where ") +
           anyCaseSql(dialect, QStringLiteral("Member.MemID"), codeColumn) +
           QStringLiteral(" And (Member.MemID = %1 Or Not Exists (Select 1 From Member Exact"
                          " Where Exact.MemID = %1)) Limit 1)")
               .arg(codeColumn);
}

CodeMatch CodeMatch::ofMember(const Dialect& dialect, const QString& column, const QString& memId)
{
    CodeMatch match = anyCase(dialect, column, memId);
    // A variant is kept only when no member has it as an exact code.
    match.sql += QStringLiteral(" And (") + column +
                 QStringLiteral(" = ? Or Not Exists (Select 1 From Member Where MemID = ") + column +
                 QStringLiteral("))");
    match.values << memId;
    return match;
}
