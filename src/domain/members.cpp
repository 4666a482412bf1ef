/*
 * Reads and writes the Member table through a Connection: the regular-member list, row keys for
 * reading that list on demand, code allocation, entry checks, saves and deletes, and the name
 * search and sort. save and remove each open a Transaction and commit only at the end. save also
 * gives the written member its name-order rank (MemberNameOrder::update) and writes an audit
 * record inside that same transaction. The member list can be read whole (regularMembers) or as
 * rowid keys in list order (regularMemberKeys) whose rows are then fetched in batches
 * (membersByKey).
 */
#include "domain/members.h"

#include "base/clock.h"
#include "base/formatting.h"
#include "domain/auditlog.h"
#include "domain/membernameorder.h"
#include "domain/membernamesearch.h"
#include "store/codematch.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>

namespace {

// The MemIsCard value of a regular member. regularMemberKeys binds the literal "0" straight into
// SQLite, so that copy must change with this one.
const QString Regular = QStringLiteral("0");

// The raw SQLite connection under the Qt driver, or null when the driver's handle is not a
// sqlite3*; callers then fall back to QSqlQuery. The QVariant holds the pointer itself, so
// constData points at a sqlite3*.
sqlite3* sqliteHandle(Connection& db)
{
    const QVariant handle = db.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}
// Separates a type's description from its code in a type-list entry; typeCodeOfEntry searches for
// it.
const QString TypeGap = QString(100, QLatin1Char(' '));

// The dialect's clause is appended right after "By" with no space between them.
QString codeOrder(Connection& db)
{
    return QStringLiteral(" Order By") + db.dialect().memberCodeOrder();
}

// The stored "yyyy-MM-dd..." text read without the cost of a general date parser: the member
// list reads thousands of them.
QDate leadingDate(const QVariant& value)
{
    // The fast path reads digits at positions 0–3, 5–6 and 8–9. Any text that is shorter or lacks
    // dashes at positions 4 and 7 goes to the general parser.
    const QString text = value.toString();
    if (text.size() < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return fromDbDate(value);
    bool okYear = false;
    bool okMonth = false;
    bool okDay = false;
    const int year = QStringView(text).mid(0, 4).toInt(&okYear);
    const int month = QStringView(text).mid(5, 2).toInt(&okMonth);
    const int day = QStringView(text).mid(8, 2).toInt(&okDay);
    // When the dashes are in place, a non-numeric field gives a null date and is not retried with
    // fromDbDate.
    return okYear && okMonth && okDay ? QDate(year, month, day) : QDate();
}

// The value order matches the column lists of both the Insert and the Update; the caller appends
// the code last, for MemID or the Where clause. MemIsCard is always Regular, so saving makes the
// member a regular one.
QVariantList writtenValues(const MemberEntry& entry, const QDateTime& savedAt)
{
    return {entry.name.trimmed(),      entry.address.trimmed(), entry.tel.trimmed(), toDbDate(entry.regDate),
            toDbMoment(savedAt),       Regular,                 entry.typeId.trimmed()};
}

void insert(Connection& db, const QString& code, const MemberEntry& entry, const QDateTime& savedAt)
{
    db.execute(
        QStringLiteral("Insert Into Member (MemName, MemAddr, MemTel, MemRegDate, MemLastDate, MemIsCard,"
                       " MemTypeID, MemID) Values (?, ?, ?, ?, ?, ?, ?, ?)"),
        writtenValues(entry, savedAt) << code);
}

// The member as the record keeps it before and after a change; empty when there is none.
QString recordedMember(Connection& db, const QString& code)
{
    // Only the four texts the operator edits are recorded, so the audit before/after shows no
    // dates. For example, "name | addr | tel | 01".
    const QVariantList row = db.selectRow(
        QStringLiteral("Select MemName, MemAddr, MemTel, MemTypeID From Member Where MemID = ?"), {code});
    QStringList fields;
    for (const QVariant& value : row)
        fields << value.toString();
    return fields.join(QStringLiteral(" | "));
}

} // namespace

// Exposed so that other readers run the very statement regularMembers uses; they must bind Regular
// to it.
QString Members::regularMembersStatement(Connection& db)
{
    return QStringLiteral("Select MemID, MemName, MemTel, MemLastDate From Member Where MemIsCard = ?") +
           codeOrder(db);
}

QList<MemberListRow> Members::regularMembers(Connection& db)
{
    QSqlQuery query = db.openRecordset(regularMembersStatement(db), {Regular});
    QList<MemberListRow> rows;
    while (query.next())
        rows.append({query.value(0).toString(), trimmedText(query.value(1)), trimmedText(query.value(2)),
                     leadingDate(query.value(3))});
    return rows;
}

QList<qint64> Members::regularMemberKeys(Connection& db)
{
    const QString sql = QStringLiteral("Select rowid From Member Where MemIsCard = ?") + codeOrder(db);
    // Without a SQLite handle, as with another driver, the same statement runs through QSqlQuery.
    sqlite3* file = sqliteHandle(db);
    if (!file) {
        QSqlQuery query = db.openRecordset(sql, {Regular});
        QList<qint64> keys;
        while (query.next())
            keys.append(query.value(0).toLongLong());
        return keys;
    }
    // Hundreds of thousands of keys: read straight from SQLite, where a QSqlQuery row costs several
    // times the step itself.
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(file, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(file)));
    // SQLITE_STATIC is fine here because the literal lives for the whole program.
    sqlite3_bind_text(statement, 1, "0", 1, SQLITE_STATIC);
    QList<qint64> keys;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        keys.append(sqlite3_column_int64(statement, 0));
    // The statement is finalized before any error is thrown, so it is released on both paths.
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(file)));
    return keys;
}

// Keys no longer in the table are simply missing from the result, and duplicate keys collapse into
// one entry. The hash has no order, so the caller orders rows by its own key list.
QHash<qint64, MemberListRow> Members::membersByKey(Connection& db, const QList<qint64>& keys)
{
    QHash<qint64, MemberListRow> rows;
    if (keys.isEmpty())
        return rows;
    QVariantList values;
    values.reserve(keys.size());
    for (const qint64 key : keys)
        values << key;
    // One placeholder per key: three keys give "?,?,?," and chopped(1) turns that into "?,?,?".
    const QString marks = QStringLiteral("?,").repeated(int(keys.size())).chopped(1);
    QSqlQuery query = db.openRecordset(
        QStringLiteral("Select rowid, MemID, MemName, MemTel, MemLastDate From Member Where rowid In (%1)")
            .arg(marks),
        values);
    rows.reserve(keys.size());
    while (query.next())
        rows.insert(query.value(0).toLongLong(), {query.value(1).toString(), trimmedText(query.value(2)),
                                                  trimmedText(query.value(3)), leadingDate(query.value(4))});
    return rows;
}

std::optional<qint64> Members::memberKey(Connection& db, const QString& code)
{
    // Matches the code exactly as stored. Null means there is no such row, and the result is then
    // nullopt.
    const QVariant key = db.selectValue(QStringLiteral("Select rowid From Member Where MemID = ?"), {code});
    if (key.isNull())
        return std::nullopt;
    return key.toLongLong();
}

QString Members::nextCode(Connection& db)
{
    const QVariant largest =
        db.selectValue(QStringLiteral("Select Max(MemID) From Member Where MemIsCard = ?"), {Regular});
    if (largest.isNull())
        return QStringLiteral("00001");
    // The field width pads to five digits but never truncates, so 123456 stays six digits.
    return QStringLiteral("%1").arg(qRound64(LeadingNumber(largest.toString())) + 1, 5, 10, QLatin1Char('0'));
}

std::optional<MemberRow> Members::find(Connection& db, const QString& code)
{
    // Without regard to Latin case, the exact code first.
    const CodeMatch match = CodeMatch::exactFirst(db.dialect(), QStringLiteral("MemID"), code);
    QSqlQuery query =
        db.openRecordset(QStringLiteral("Select MemID, MemName, MemAddr, MemTel, MemRegDate, MemLastDate,"
                                        " MemIsCard, MemTypeID From Member Where ") +
                             match.sql,
                         match.values);
    // Only the first row is read, so the ordering built by CodeMatch decides which case variant
    // wins.
    if (!query.next())
        return std::nullopt;
    return MemberRow{query.value(0).toString(),          trimmedText(query.value(1)),
                     trimmedText(query.value(2)),        trimmedText(query.value(3)),
                     fromDbDate(query.value(4)),         fromDbMoment(query.value(5)),
                     trimmedText(query.value(6)),        trimmedText(query.value(7))};
}

std::optional<EntryFault<Members::Field>> Members::check(Connection& db, const MemberEntry& entry, bool isNew)
{
    const QString code = entry.code.trimmed();
    if (code.isEmpty())
        return EntryFault<Field>{Field::Code, CodeEmpty};
    if (entry.name.trimmed().isEmpty())
        return EntryFault<Field>{Field::Name, NameEmpty};
    if (entry.typeId.trimmed().isEmpty())
        return EntryFault<Field>{Field::Type, TypeEmpty};
    // find ignores Latin case, so a new "ab1" is refused when "AB1" is on file.
    if (isNew && find(db, code))
        return EntryFault<Field>{Field::Code, CodeUsed};
    return std::nullopt;
}

void Members::save(Connection& db, const MemberEntry& entry, bool isNew, const QDateTime& savedAt)
{
    const QString code = entry.code.trimmed();
    // The member and its place in name order are written together.
    Transaction transaction(db);
    // The before-image uses the code as loaded, untrimmed, because that is the stored key the
    // Update matches.
    const QString before = isNew ? QString() : recordedMember(db, entry.code);
    if (isNew) {
        insert(db, code, entry, savedAt);
    } else {
        const int changed = db.execute(
            QStringLiteral("Update Member Set MemName = ?, MemAddr = ?, MemTel = ?, MemRegDate = ?,"
                           " MemLastDate = ?, MemIsCard = ?, MemTypeID = ? Where MemID = ?"),
            writtenValues(entry, savedAt) << entry.code);
        // The member was deleted behind the window's back: keep what the operator typed rather than lose it.
        if (changed == 0)
            insert(db, code, entry, savedAt);
    }
    // Runs after the write and before the commit, so the member never becomes visible without its
    // rank.
    MemberNameOrder::update(db);
    AuditLog::write(db,
                    {isNew ? AuditLog::Action::MemberAdd : AuditLog::Action::MemberEdit,
                     {},
                     code,
                     before,
                     recordedMember(db, code)},
                    savedAt);
    transaction.commit();
}

bool Members::remove(Connection& db, const QString& code)
{
    Transaction transaction(db);
    const QString before = recordedMember(db, code);
    // When nothing was deleted, this returns before commit and writes no audit record.
    if (db.execute(QStringLiteral("Delete From Member Where MemID = ?"), {code}) == 0)
        return false;
    AuditLog::write(db, {AuditLog::Action::MemberDelete, {}, code, before, {}}, Clock::now());
    transaction.commit();
    return true;
}

QList<FoundMember> Members::searchByName(Connection& db, const QString& text)
{
    MemberNameSearch search(db, text);
    QList<FoundMember> found;
    // next returns fewer than the requested number only at the end, which sets atEnd. An empty
    // text pages through every member.
    while (!search.atEnd())
        found += search.next(1000);
    return found;
}

void Members::sortByName(QList<FoundMember>& members)
{
    // Thai dictionary order: a leading vowel (เ แ โ ใ ไ) sorts after its consonant; Latin
    // letters without regard to case. Sort keys are made once per name, not once per comparison.
    static const QCollator collator = [] {
        QCollator thai(QLocale(QLocale::Thai, QLocale::Thailand));
        thai.setCaseSensitivity(Qt::CaseInsensitive);
        return thai;
    }();
    // Each name's sort key is paired with its original index, so a member can be moved out by
    // position once the keys are sorted.
    QList<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(members.size());
    for (qsizetype i = 0; i < members.size(); ++i)
        keys.append({collator.sortKey(members.at(i).name), i});
    // A stable sort keeps names that the collator holds equal in the order they arrived.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    QList<FoundMember> sorted;
    sorted.reserve(members.size());
    for (const auto& key : keys)
        sorted.append(std::move(members[key.second]));
    members = std::move(sorted);
}

QString Members::typeEntryText(const QString& description, const QString& code)
{
    return description.trimmed() + TypeGap + code;
}

QString Members::typeCodeOfEntry(const QString& entryText)
{
    // Because the description is trimmed, the last gap starts right after it. For example, "Gold"
    // + gap + "03" gives a gap at 4 and the code "03".
    const qsizetype gap = entryText.lastIndexOf(TypeGap);
    if (gap < 0)
        return entryText.right(2).trimmed();
    return entryText.mid(gap + TypeGap.size()).trimmed();
}
