#include "store/codematch.h"

#include "store/dialect.h"

CodeMatch CodeMatch::anyCase(const Dialect& dialect, const QString& column, const QString& code)
{
    return {column + QStringLiteral(" Between upper(?) And lower(?) And ") + dialect.equalsAnyCase(column),
            {code, code, code}};
}

CodeMatch CodeMatch::exactFirst(const Dialect& dialect, const QString& column, const QString& code)
{
    CodeMatch match = anyCase(dialect, column, code);
    match.sql += QStringLiteral(" Order By ") + column + QStringLiteral(" = ? Desc Limit 1");
    match.values << code;
    return match;
}

CodeMatch CodeMatch::ofMember(const Dialect& dialect, const QString& column, const QString& memId)
{
    CodeMatch match = anyCase(dialect, column, memId);
    match.sql += QStringLiteral(" And (") + column +
                 QStringLiteral(" = ? Or Not Exists (Select 1 From Member Where MemID = ") + column +
                 QStringLiteral("))");
    match.values << memId;
    return match;
}
