/*
 * Prepares, binds positionally and runs a forward-only statement on the shared connection,
 * throwing DatabaseError with the statement appended to the error text if prepare or exec fails.
 * Right before exec it issues vzeroupper on x86-64 GCC-style builds whose processor has AVX.
 */
#include "reports/aggregatequery.h"

#include "data/database.h"

#include <QSqlError>

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx"))) void zeroUpperVectorHalves()
{
    __builtin_ia32_vzeroupper();
}
#endif

void clearVectorState()
{
#if defined(__x86_64__) && defined(__GNUC__)
    // Probed once, on the first call.
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        zeroUpperVectorHalves();
#endif
}

} // namespace

QSqlQuery OpenAggregate(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(SharedConnection());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DatabaseError(query.lastError().text() + QLatin1Char('\n') + sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    clearVectorState();
    if (!query.exec())
        throw DatabaseError(query.lastError().text() + QLatin1Char('\n') + sql);
    return query;
}
