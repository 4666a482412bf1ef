#pragma once

#include "domain/entryfault.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class Connection;

// One row of Member.
struct MemberRow
{
    QString id;
    QString name;
    QString address;
    QString tel;
    QDate regDate;
    QDateTime lastDate;
    QString isCard;
    QString typeId;
};

// The member edit panel as the operator left it; typeId is empty when no type is picked.
struct MemberEntry
{
    QString code;
    QString name;
    QString address;
    QString tel;
    QString typeId;
    QDate regDate;
};

// A row of the member list.
struct MemberListRow
{
    QString id;
    QString name;
    QString tel;
    QDate lastContact;
};

// A member found by the name search.
struct FoundMember
{
    QString id;
    QString name;
};

// The members and their rules. Regular members are those the shop registered (MemIsCard "0");
// card members come with the database and are only looked up.
namespace Members {

enum class Field { Code, Name, Type };

inline const QString CodeEmpty = QStringLiteral("รหัสสมาชิก ว่างไม่ได้");
inline const QString NameEmpty = QStringLiteral("ชื่อ-สกุล ว่างไม่ได้");
inline const QString TypeEmpty = QStringLiteral("ประเภทสมาชิก ว่างไม่ได้");
inline const QString CodeUsed = QStringLiteral("รหัสสมาชิกซ้ำ ซ้ำ");
inline const QString NotFound = QStringLiteral("ไม่พบข้อมูลสมาชิกเลขที่  ");

// Regular members in the numeric order of their codes (7, 00012, 100); codes that are not all
// digits follow, in text order. Codes are given as stored, blanks included: they are the keys.
QList<MemberListRow> regularMembers(Connection& db);

// The same list read as it is shown: the keys of the regular members in that order, the rows of
// some keys, and the key of a member's code. A key stays with its member while it exists.
QList<qint64> regularMemberKeys(Connection& db);
QHash<qint64, MemberListRow> membersByKey(Connection& db, const QList<qint64>& keys);
std::optional<qint64> memberKey(Connection& db, const QString& code);

// The numeric value of the largest regular code, taken in text order, plus one, at least five
// digits: "00001" when there is none; with 00500 and 77 the largest is 77, giving 00078.
QString nextCode(Connection& db);

// The member of a code, compared without regard to Latin case ("ab123" finds "AB123"); where
// both forms are on file the exact one. The row's code is given as stored.
std::optional<MemberRow> find(Connection& db, const QString& code);

// The first fault of an entry, in the order the operator is told about them: code, name, type,
// and for a new member a code any member holds already, card members included.
std::optional<EntryFault<Field>> check(Connection& db, const MemberEntry& entry, bool isNew);

// Writes the entry as a regular member, texts trimmed; the last contact is `savedAt`. An existing
// member is found by its code exactly as stored (the entry's code as loaded).
void save(Connection& db, const MemberEntry& entry, bool isNew, const QDateTime& savedAt);

// Deletes the member of exactly this stored code; the member's statements keep the code. False
// when there was no such member.
bool remove(Connection& db, const QString& code);

// Every member, card members included, whose name contains `text` (blanks around it ignored;
// "%" and "_" are plain characters), in name order (sortByName); codes as stored. The hits are
// read through MemberNameSearch, which the search window reads a screen at a time.
QList<FoundMember> searchByName(Connection& db, const QString& text);

// Thai dictionary order of the names: a name beginning with a leading vowel sorts by its
// consonant, Latin names without regard to case.
void sortByName(QList<FoundMember>& members);

// The statement behind regularMembers(); it takes the flag "0".
QString regularMembersStatement(Connection& db);

// An entry of the member window's type list: the description, 100 blanks, then the code, so that
// only the description shows.
QString typeEntryText(const QString& description, const QString& code);
// The code back from such an entry: the text after the blanks (the last two characters for a
// two-digit code).
QString typeCodeOfEntry(const QString& entryText);

} // namespace Members
