#pragma once

#include "base/money.h"
#include "domain/entryfault.h"

#include <QList>
#include <QString>

#include <optional>

class Connection;

// One row of MemberType.
struct MemberTypeRow
{
    QString id;
    QString description;
    Money rentAmt;
    Money minRentAmt;
};

// The member-type edit panel as the operator left it.
struct MemberTypeEntry
{
    QString code;
    QString description;
    QString rentText;
    QString minText;
};

// The member types and their rules: listing, the next code, checks, save and delete.
namespace MemberTypes {

enum class Field { Code, Description };

inline const QString BuiltInCode = QStringLiteral("00");
inline const QString CodeEmpty = QStringLiteral("รหัสประเภทสมาชิก ว่างไม่ได้");
inline const QString DescriptionEmpty = QStringLiteral("รายละเอียดประเภทสมาชิก  ว่างไม่ได้");
inline const QString CodeUsed = QStringLiteral("รหัสสมาชิกซ้ำ ซ้ำ");
inline const QString NotFound = QStringLiteral("ไม่พบข้อมูลประเภทสมาชิก  ");
inline const QString CannotDelete = QStringLiteral("ไม่สามารถลบประเภทสมาชิกนี้ได้");

// Every type in code order; codes as stored, blanks included: they are the keys.
QList<MemberTypeRow> all(Connection& db);
// The types a member may be given: all but the built-in one, in code order.
QList<MemberTypeRow> offeredToMembers(Connection& db);
std::optional<MemberTypeRow> find(Connection& db, const QString& code);

// The numeric value of the largest code plus one, at least two digits: "01" on an empty table,
// 09 gives 10, 99 gives 100.
QString nextCode(Connection& db);

bool isBuiltIn(const QString& code);

// The first fault of an entry, in the order the operator is told about them: code, description,
// and for a new type a code already in use.
std::optional<EntryFault<Field>> check(Connection& db, const MemberTypeEntry& entry, bool isNew);

// Writes the entry: texts trimmed, amounts the number each text begins with ("1,000" is 1). The
// built-in type keeps its description. An existing type is found by its code exactly as stored.
void save(Connection& db, const MemberTypeEntry& entry, bool isNew);

// Deletes the type of exactly this stored code; false when there was none. Members of that type
// keep its code.
bool remove(Connection& db, const QString& code);

} // namespace MemberTypes
