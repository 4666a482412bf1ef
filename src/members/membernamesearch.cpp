#include "members/membernamesearch.h"

#include "data/database.h"
#include "data/dbvalues.h"

#include <QSqlQuery>

#include <algorithm>
#include <limits>

namespace {

// Names looked at in name order before the trigram index takes over: when the text is common the
// next screen is among them; when it is not, the index finds its few members faster. Reading a
// candidate of the index by its key and sorting it costs about as much as looking at six names in
// order, so the walk may look at six names for every candidate before giving up.
constexpr int NamesPerCandidate = 6;
constexpr int LeastWalk = 256;
// The trigram index knows texts of three characters or more.
constexpr int TrigramLength = 3;

// LIKE pattern matching `text` anywhere, with its own wildcards taken literally.
QString containsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// The text as one phrase of the full-text query language: every character is plain inside quotes.
QString phraseOf(const QString& text)
{
    QString phrase = text;
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + phrase + QLatin1Char('"');
}

// Rows after the last one kept, in name order; rowid breaks ties between equal names.
const QString After = QStringLiteral("(MemName, rowid) > (?, ?)");

} // namespace

MemberNameSearch::MemberNameSearch(const QString& text)
    : m_pattern(containsPattern(text.trimmed())), m_last{QString(), std::numeric_limits<qint64>::min()}
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() >= TrigramLength)
        m_phrase = phraseOf(trimmed);
}

QList<FoundMember> MemberNameSearch::next(int count)
{
    QList<FoundMember> hits;
    if (m_atEnd || count <= 0)
        return hits;
    if (m_phrase.isEmpty()) {
        // A text of one or two characters is common: the hits are found by walking the names.
        hits = walk(count, std::nullopt);
        if (hits.size() < count)
            m_atEnd = true;
        return hits;
    }
    if (m_candidates < 0) {
        // Every hit is a candidate of the index: none, and there is nothing to look for.
        m_candidates = SelectValue(QStringLiteral("Select count(*) From MemberNameSearch Where MemberNameSearch Match ?"),
                                   {m_phrase})
                           .toLongLong();
    }
    if (m_candidates == 0) {
        m_atEnd = true;
        return hits;
    }
    const int budget = int(std::clamp<qint64>(m_candidates * NamesPerCandidate, LeastWalk, 1 << 30));
    const std::optional<Key> end = keyAfter(budget);
    hits = walk(count, end);
    if (hits.size() == count)
        return hits;
    if (!end) {
        // The walk reached the last name.
        m_atEnd = true;
        return hits;
    }
    m_last = *end;
    hits += fromIndex(count - int(hits.size()));
    if (hits.size() < count)
        m_atEnd = true;
    return hits;
}

QList<FoundMember> MemberNameSearch::walk(int count, const std::optional<Key>& end)
{
    QString sql = QStringLiteral("Select rowid, MemID, MemName From Member Where ") + After;
    QVariantList values = {m_last.name, m_last.rowid};
    if (end) {
        sql += QStringLiteral(" And (MemName, rowid) <= (?, ?)");
        values << end->name << end->rowid;
    }
    sql += QStringLiteral(" And MemName Like ? Escape '\\' Order By MemName, rowid Limit ?");
    values << m_pattern << count;
    QSqlQuery query = OpenRecordset(sql, values);
    return readHits(query);
}

std::optional<MemberNameSearch::Key> MemberNameSearch::keyAfter(int names) const
{
    QSqlQuery query = OpenRecordset(QStringLiteral("Select MemName, rowid From Member Where ") + After +
                                        QStringLiteral(" Order By MemName, rowid Limit 1 Offset ?"),
                                    {m_last.name, m_last.rowid, names - 1});
    if (!query.next())
        return std::nullopt;
    return Key{query.value(0).toString(), query.value(1).toLongLong()};
}

QList<FoundMember> MemberNameSearch::fromIndex(int count)
{
    // The index gives every member with the text's trigrams; LIKE keeps exactly those that hold the
    // text as the plain scan would. The unary + keeps SQLite from walking the name index instead.
    QSqlQuery query = OpenRecordset(
        QStringLiteral("Select rowid, MemID, MemName From Member Where rowid In (Select rowid From MemberNameSearch"
                       " Where MemberNameSearch Match ?) And ") +
            After + QStringLiteral(" And MemName Like ? Escape '\\' Order By +MemName, rowid Limit ?"),
        {m_phrase, m_last.name, m_last.rowid, m_pattern, count});
    return readHits(query);
}

QList<FoundMember> MemberNameSearch::readHits(QSqlQuery& query)
{
    QList<FoundMember> hits;
    while (query.next()) {
        hits.append({query.value(1).toString(), trimmedText(query.value(2))});
        m_last = {query.value(2).toString(), query.value(0).toLongLong()};
    }
    return hits;
}
