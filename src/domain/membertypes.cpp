#include "domain/membertypes.h"

#include "base/formatting.h"
#include "store/database.h"
#include "store/dbvalues.h"

#include <QSqlQuery>

namespace {

MemberTypeRow rowOf(const QSqlQuery& query)
{
    return {query.value(0).toString(), trimmedText(query.value(1)), Money::fromVariant(query.value(2)),
            Money::fromVariant(query.value(3))};
}

QList<MemberTypeRow> rowsOf(QSqlQuery query)
{
    QList<MemberTypeRow> rows;
    while (query.next())
        rows.append(rowOf(query));
    return rows;
}

void insert(const QString& code, const MemberTypeEntry& entry)
{
    ExecuteSql(QStringLiteral("Insert Into MemberType (MemTypeID, MemTypeDesc, MemRentAmt, MemMinRentAmt)"
                              " Values (?, ?, ?, ?)"),
               {code, entry.description.trimmed(), LeadingAmount(entry.rentText).toVariant(),
                LeadingAmount(entry.minText).toVariant()});
}

} // namespace

QList<MemberTypeRow> MemberTypes::all()
{
    return rowsOf(OpenRecordset(QStringLiteral("Select MemTypeID, MemTypeDesc, MemRentAmt, MemMinRentAmt"
                                               " From MemberType Order By MemTypeID")));
}

QList<MemberTypeRow> MemberTypes::offeredToMembers()
{
    return rowsOf(OpenRecordset(QStringLiteral("Select MemTypeID, MemTypeDesc, MemRentAmt, MemMinRentAmt"
                                               " From MemberType Where MemTypeID <> ? Order By MemTypeID"),
                                {BuiltInCode}));
}

std::optional<MemberTypeRow> MemberTypes::find(const QString& code)
{
    QSqlQuery query = OpenRecordset(QStringLiteral("Select MemTypeID, MemTypeDesc, MemRentAmt, MemMinRentAmt"
                                                   " From MemberType Where MemTypeID = ?"),
                                    {code});
    if (!query.next())
        return std::nullopt;
    return rowOf(query);
}

QString MemberTypes::nextCode()
{
    const QVariant largest = SelectValue(QStringLiteral("Select Max(MemTypeID) From MemberType"));
    if (largest.isNull())
        return QStringLiteral("01");
    return QStringLiteral("%1").arg(qRound64(LeadingNumber(largest.toString())) + 1, 2, 10, QLatin1Char('0'));
}

bool MemberTypes::isBuiltIn(const QString& code)
{
    return code.trimmed() == BuiltInCode;
}

std::optional<EntryFault<MemberTypes::Field>> MemberTypes::check(const MemberTypeEntry& entry, bool isNew)
{
    const QString code = entry.code.trimmed();
    if (code.isEmpty())
        return EntryFault<Field>{Field::Code, CodeEmpty};
    if (entry.description.trimmed().isEmpty())
        return EntryFault<Field>{Field::Description, DescriptionEmpty};
    if (isNew && find(code))
        return EntryFault<Field>{Field::Code, CodeUsed};
    return std::nullopt;
}

void MemberTypes::save(const MemberTypeEntry& entry, bool isNew)
{
    const QString code = entry.code.trimmed();
    if (isNew) {
        insert(code, entry);
        return;
    }
    // An empty description keeps the stored one: the built-in type's cannot change.
    const QString description = isBuiltIn(code) ? QString() : entry.description.trimmed();
    const int changed = ExecuteSql(QStringLiteral("Update MemberType Set MemTypeDesc = Coalesce(NullIf(?, ''), MemTypeDesc),"
                                                  " MemRentAmt = ?, MemMinRentAmt = ? Where MemTypeID = ?"),
                                   {description, LeadingAmount(entry.rentText).toVariant(),
                                    LeadingAmount(entry.minText).toVariant(), entry.code});
    // The type was deleted behind the window's back: keep what the operator typed rather than lose it.
    if (changed == 0)
        insert(code, entry);
}

bool MemberTypes::remove(const QString& code)
{
    return ExecuteSql(QStringLiteral("Delete From MemberType Where MemTypeID = ?"), {code}) > 0;
}
