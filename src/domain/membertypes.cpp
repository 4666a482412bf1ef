/*
 * Reads and writes the MemberType table: lists of types in code order, either all of them or
 * without BuiltInCode, lookup by code, the next free code, entry checks, saves and deletes.
 * Amounts are parsed from the entry texts with LeadingAmount and stored through toVariant, and
 * read back with Money::fromVariant. Unlike Members, these writes open no transaction of their own
 * and leave no audit record. save inserts a new type and updates an existing one, keeping the
 * built-in type's description.
 */
#include "domain/membertypes.h"

#include "base/formatting.h"
#include "store/connection.h"
#include "store/dbvalues.h"

#include <QSqlQuery>

namespace {

MemberTypeRow rowOf(const QSqlQuery& query)
{
    // The column order must match the select lists in all, offeredToMembers and find.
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

void insert(Connection& db, const QString& code, const MemberTypeEntry& entry)
{
    db.execute(QStringLiteral("Insert Into MemberType (MemTypeID, MemTypeDesc, MemRentAmt, MemMinRentAmt)"
                              " Values (?, ?, ?, ?)"),
               {code, entry.description.trimmed(), LeadingAmount(entry.rentText).toVariant(),
                LeadingAmount(entry.minText).toVariant()});
}

} // namespace

QList<MemberTypeRow> MemberTypes::all(Connection& db)
{
    return rowsOf(db.openRecordset(QStringLiteral("Select MemTypeID, MemTypeDesc, MemRentAmt, MemMinRentAmt"
                                                  " From MemberType Order By MemTypeID")));
}

QList<MemberTypeRow> MemberTypes::offeredToMembers(Connection& db)
{
    // The stored code is compared exactly with BuiltInCode, without trimming.
    return rowsOf(db.openRecordset(QStringLiteral("Select MemTypeID, MemTypeDesc, MemRentAmt, MemMinRentAmt"
                                                  " From MemberType Where MemTypeID <> ? Order By MemTypeID"),
                                   {BuiltInCode}));
}

std::optional<MemberTypeRow> MemberTypes::find(Connection& db, const QString& code)
{
    QSqlQuery query =
        db.openRecordset(QStringLiteral("Select MemTypeID, MemTypeDesc, MemRentAmt, MemMinRentAmt"
                                        " From MemberType Where MemTypeID = ?"),
                         {code});
    if (!query.next())
        return std::nullopt;
    return rowOf(query);
}

QString MemberTypes::nextCode(Connection& db)
{
    const QVariant largest = db.selectValue(QStringLiteral("Select Max(MemTypeID) From MemberType"));
    if (largest.isNull())
        return QStringLiteral("01");
    // The width of two pads but never truncates: "09" gives "10" and "99" gives "100".
    return QStringLiteral("%1").arg(qRound64(LeadingNumber(largest.toString())) + 1, 2, 10, QLatin1Char('0'));
}

bool MemberTypes::isBuiltIn(const QString& code)
{
    // Trims the code, so a code with surrounding blanks still counts as built-in.
    return code.trimmed() == BuiltInCode;
}

std::optional<EntryFault<MemberTypes::Field>> MemberTypes::check(Connection& db, const MemberTypeEntry& entry,
                                                                 bool isNew)
{
    const QString code = entry.code.trimmed();
    if (code.isEmpty())
        return EntryFault<Field>{Field::Code, CodeEmpty};
    // The description is required even for the built-in type, although save then ignores it.
    if (entry.description.trimmed().isEmpty())
        return EntryFault<Field>{Field::Description, DescriptionEmpty};
    if (isNew && find(db, code))
        return EntryFault<Field>{Field::Code, CodeUsed};
    return std::nullopt;
}

void MemberTypes::save(Connection& db, const MemberTypeEntry& entry, bool isNew)
{
    const QString code = entry.code.trimmed();
    if (isNew) {
        insert(db, code, entry);
        return;
    }
    // An empty description keeps the stored one: the built-in type's cannot change.
    const QString description = isBuiltIn(code) ? QString() : entry.description.trimmed();
    const int changed =
        db.execute(QStringLiteral("Update MemberType Set MemTypeDesc = Coalesce(NullIf(?, ''), MemTypeDesc),"
                                  " MemRentAmt = ?, MemMinRentAmt = ? Where MemTypeID = ?"),
                   {description, LeadingAmount(entry.rentText).toVariant(),
                    LeadingAmount(entry.minText).toVariant(), entry.code});
    // The type was deleted behind the window's back: keep what the operator typed rather than lose it.
    if (changed == 0)
        insert(db, code, entry);
}

bool MemberTypes::remove(Connection& db, const QString& code)
{
    // True when at least one row was deleted. The code is matched exactly as given.
    return db.execute(QStringLiteral("Delete From MemberType Where MemTypeID = ?"), {code}) > 0;
}
