#pragma once

#include <QString>
#include <QVariantList>

class Dialect;

// Customer and member codes compare without regard to Latin case, the exact code first where a
// file holds several forms of one code. Every case variant of a code lies between its upper-case
// and its lower-case form in binary order, so each condition stays on the column's index.
// `sql` follows "Where" or "And"; `values` are bound in its order.
struct CodeMatch
{
    QString sql;
    QVariantList values;

    // Stored codes equal to `code` in any Latin case.
    static CodeMatch anyCase(const Dialect& dialect, const QString& column, const QString& code);
    // The one row of `code`: the exact code, else a case variant. It ends the statement (it orders
    // and limits).
    static CodeMatch exactFirst(const Dialect& dialect, const QString& column, const QString& code);
    // The code of the member that the code in another column of the statement (`codeColumn`) names,
    // found as exactFirst finds it: a subquery with no values.
    static QString memberNamedBy(const Dialect& dialect, const QString& codeColumn);
    // Rows whose code names the member `memId` (a code as the member has it): its exact code, or a
    // case variant that is no member's own code. `column` is qualified by its table.
    static CodeMatch ofMember(const Dialect& dialect, const QString& column, const QString& memId);
};
