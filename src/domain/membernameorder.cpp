#include "domain/membernameorder.h"

#include "domain/membernamegrams.h"
#include "store/connection.h"
#include "store/databaseerror.h"

#include <QList>
#include <QSqlError>
#include <QSqlQuery>

#include <unicode/ucol.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace {

// Ranks of a fresh order stand this far apart, so that a new name finds room between two others
// for many inserts before its neighbours must be spread out again.
constexpr qint64 Spacing = qint64(1) << 36;
// Neighbours on each side spread out again when two ranks touch.
constexpr int SpreadRows = 512;
// The least distance between ranks after a spread; closer than that, every rank is made afresh.
constexpr qint64 LeastSpread = qint64(1) << 12;
// More waiting members than this are placed by making the whole order afresh.
constexpr int MostPlacedOneByOne = 2000;
constexpr int VersionBytes = int(sizeof(UVersionInfo));
// Members whose keys are made afresh at a time.
constexpr int KeyBatchRows = 1000;

// The collator QCollator makes for the Thai locale, case-insensitive: the same attributes, so
// that its keys order names exactly as QCollator compares them.
UCollator* thaiCollator()
{
    static UCollator* const collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* made = ucol_open("th_TH", &status);
        ucol_setAttribute(made, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setAttribute(made, UCOL_STRENGTH, UCOL_SECONDARY, &status);
        ucol_setAttribute(made, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
        ucol_setAttribute(made, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
        if (U_FAILURE(status))
            throw DatabaseError(QStringLiteral("ICU: %1").arg(QString::fromLatin1(u_errorName(status))));
        return made;
    }();
    return collator;
}

QByteArray collatorVersion()
{
    UVersionInfo version;
    ucol_getVersion(thaiCollator(), version);
    return QByteArray(reinterpret_cast<const char*>(version), VersionBytes);
}

// A statement of the program's own name index, where there is one.
void onNameIndex(Connection& db, const QString& sql, const QVariantList& values = {})
{
    if (!sql.isEmpty())
        db.execute(sql, values);
}

struct Entry {
    qint64 rank;
    QString name;
    QByteArray key;
};

// The rows of a statement selecting NameRank, MemName and NameKey, read to the end so that the
// statement is done before any of them is written.
QList<Entry> readEntries(Connection& db, const QString& sql, const QVariantList& values)
{
    QList<Entry> entries;
    QSqlQuery query = db.openRecordset(sql, values);
    while (query.next())
        entries.append(
            {query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toByteArray()});
    return entries;
}

// The rank of a name's key's place: after every equal key.
void setRank(Connection& db, qint64 from, qint64 to, const QString& name, const QByteArray& key)
{
    onNameIndex(db, db.dialect().nameIndexRemove(), {from, name});
    db.execute(QStringLiteral("Update MemberNameOrder Set NameRank = ?, NameKey = ? Where NameRank = ?"),
               {to, key, from});
    onNameIndex(db, db.dialect().nameIndexAdd(), {to, name});
    if (to > 0)
        MemberNameGrams::add(db, to, name);
}

qint64 lowestRank(Connection& db)
{
    return std::min<qint64>(
        0, db.selectValue(QStringLiteral("Select Min(NameRank) From MemberNameOrder")).toLongLong());
}

// Members whose key is missing or from another collator version get a new one, a batch at a
// time, so that the names never sit in memory all at once.
void refreshKeys(Connection& db, const QByteArray& version)
{
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        const QList<Entry> batch =
            readEntries(db,
                        QStringLiteral("Select NameRank, MemName, NameKey From MemberNameOrder"
                                       " Where NameRank > ? Order By NameRank Limit ?"),
                        {after, KeyBatchRows});
        if (batch.isEmpty())
            return;
        after = batch.last().rank;
        for (const Entry& entry : batch) {
            if (!entry.key.startsWith(version))
                db.execute(QStringLiteral("Update MemberNameOrder Set NameKey = ? Where NameRank = ?"),
                           {MemberNameOrder::key(entry.name), entry.rank});
        }
    }
}

// Every member ranked afresh from its key, in key order. The database sorts, spilling to its
// temporary files as it needs, so the memory this takes does not grow with the members.
void rankAll(Connection& db)
{
    refreshKeys(db, collatorVersion());
    // Equal keys keep the order they had; members still waiting come after those already placed,
    // in the order they came (their place-holders count down from -1).
    // The table stays for the connection, emptied after use: no table can be dropped while a
    // statement of the connection (a list the window is reading, say) is still open.
    db.execute(
        QStringLiteral("Create Temp Table If Not Exists MemberNameNewOrder As Select Cast(0 As Bigint) As"
                       " Place, MemID, MemName, NameKey From MemberNameOrder Where 1 = 0"));
    db.execute(
        QStringLiteral("Insert Into MemberNameNewOrder (Place, MemID, MemName, NameKey) Select Row_Number()"
                       " Over (Order By NameKey, NameRank <= 0, Abs(NameRank)), MemID, MemName, NameKey"
                       " From MemberNameOrder"));
    db.execute(QStringLiteral("Delete From MemberNameOrder"));
    db.execute(QStringLiteral("Insert Into MemberNameOrder (NameRank, MemID, MemName, NameKey)"
                              " Select Place * ?, MemID, MemName, NameKey From MemberNameNewOrder"),
               {Spacing});
    db.execute(QStringLiteral("Delete From MemberNameNewOrder"));
    onNameIndex(db, db.dialect().nameIndexRebuild());
    MemberNameGrams::rebuild(db);
}

// Spreads the ranks around `rank` evenly over the room between their outer neighbours; false
// when that room is too tight, and the whole order must be made afresh.
bool spreadAround(Connection& db, qint64 rank)
{
    const QVariant low =
        db.selectValue(QStringLiteral("Select NameRank From MemberNameOrder Where NameRank > 0 And"
                                      " NameRank < ? Order By NameRank Desc Limit 1 Offset ?"),
                       {rank, SpreadRows - 1});
    const QVariant high = db.selectValue(
        QStringLiteral(
            "Select NameRank From MemberNameOrder Where NameRank > ? Order By NameRank Limit 1 Offset ?"),
        {rank, SpreadRows - 1});
    const qint64 lowRank = low.isNull() ? 0 : low.toLongLong();
    const qint64 highBound = high.isNull() ? std::numeric_limits<qint64>::max() : high.toLongLong();
    QList<Entry> entries =
        readEntries(db,
                    QStringLiteral("Select NameRank, MemName, NameKey From MemberNameOrder"
                                   " Where NameRank > ? And NameRank < ? Order By NameRank"),
                    {lowRank, highBound});
    const qint64 highRank =
        high.isNull() ? entries.last().rank + Spacing * (entries.size() + 1) : high.toLongLong();
    const qint64 step = (highRank - lowRank) / (entries.size() + 1);
    if (step < LeastSpread)
        return false;
    // Out of the way first, so that no new rank meets an old one still in place.
    qint64 parked = lowestRank(db);
    for (Entry& entry : entries) {
        setRank(db, entry.rank, --parked, entry.name, entry.key);
        entry.rank = parked;
    }
    qint64 next = lowRank;
    for (const Entry& entry : entries) {
        next += step;
        setRank(db, entry.rank, next, entry.name, entry.key);
    }
    return true;
}

// The rank between the last key not above `key` and the first key above it, or nothing when
// those two ranks touch.
std::optional<qint64> rankFor(Connection& db, const QByteArray& key, qint64* before)
{
    const QVariant below =
        db.selectValue(QStringLiteral("Select NameRank From MemberNameOrder Where NameKey <= ?"
                                      " Order By NameKey Desc, NameRank Desc Limit 1"),
                       {key});
    const QVariant above = db.selectValue(
        QStringLiteral(
            "Select NameRank From MemberNameOrder Where NameKey > ? Order By NameKey, NameRank Limit 1"),
        {key});
    const qint64 low = below.isNull() ? 0 : below.toLongLong();
    *before = low;
    if (above.isNull())
        return low + Spacing;
    const qint64 high = above.toLongLong();
    if (high - low < 2)
        return std::nullopt;
    return low + (high - low) / 2;
}

bool keysFromOtherVersion(Connection& db)
{
    const QByteArray version = collatorVersion();
    for (const QString& direction : {QStringLiteral("Asc"), QStringLiteral("Desc")}) {
        const QVariant key =
            db.selectValue(QStringLiteral("Select NameKey From MemberNameOrder Where NameKey Is Not Null"
                                          " Order By NameKey %1 Limit 1")
                               .arg(direction));
        if (!key.isNull() && !key.toByteArray().startsWith(version))
            return true;
    }
    return false;
}

} // namespace

QByteArray MemberNameOrder::key(const QString& name)
{
    QByteArray key = collatorVersion();
    const qsizetype start = key.size();
    const auto* text = reinterpret_cast<const UChar*>(name.utf16());
    key.resize(start + 32 + name.size() * 4);
    int32_t length =
        ucol_getSortKey(thaiCollator(), text, int32_t(name.size()),
                        reinterpret_cast<uint8_t*>(key.data() + start), int32_t(key.size() - start));
    if (length > key.size() - start) {
        key.resize(start + length);
        length = ucol_getSortKey(thaiCollator(), text, int32_t(name.size()),
                                 reinterpret_cast<uint8_t*>(key.data() + start), length);
    }
    // The collator's key ends in a zero byte, which no byte inside it is: the name that follows
    // only breaks ties.
    key.resize(start + length);
    key += name.toUtf8();
    return key;
}

bool MemberNameOrder::needsUpdate(Connection& db)
{
    return !db.selectValue(QStringLiteral("Select 1 From MemberNameOrder Where NameRank <= 0 Limit 1"))
                .isNull() ||
           keysFromOtherVersion(db);
}

void MemberNameOrder::update(Connection& db)
{
    if (keysFromOtherVersion(db)) {
        rankAll(db);
        return;
    }
    QList<Entry> waiting;
    {
        QSqlQuery query = db.openRecordset(
            QStringLiteral("Select NameRank, MemName From MemberNameOrder Where NameRank <= 0"
                           " Order By NameRank Desc Limit ?"),
            {MostPlacedOneByOne + 1});
        while (query.next())
            waiting.append({query.value(0).toLongLong(), query.value(1).toString(), {}});
    }
    if (waiting.size() > MostPlacedOneByOne) {
        rankAll(db);
        return;
    }
    for (Entry& entry : waiting) {
        entry.key = key(entry.name);
        qint64 before = 0;
        std::optional<qint64> rank = rankFor(db, entry.key, &before);
        if (!rank) {
            if (!spreadAround(db, before)) {
                rankAll(db);
                return;
            }
            rank = rankFor(db, entry.key, &before);
        }
        setRank(db, entry.rank, *rank, entry.name, entry.key);
    }
}
