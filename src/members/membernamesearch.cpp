#include "members/membernamesearch.h"

#include "data/database.h"
#include "data/dbvalues.h"

#include <QSqlQuery>

#include <limits>

namespace {

// Names looked at in name order before the trigram index takes over: when the text is common the
// first screen is among them; when it is not, the index finds its few members faster.
constexpr int WalkBudget = 2000;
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
    : m_pattern(containsPattern(text.trimmed())), m_lastRowid(std::numeric_limits<qint64>::min())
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
        hits = walk(count, 0);
        if (hits.size() < count)
            m_atEnd = true;
        return hits;
    }
    const QString startName = m_lastName;
    const qint64 startRowid = m_lastRowid;
    hits = walk(count, WalkBudget);
    if (hits.size() == count)
        return hits;
    m_lastName = startName;
    m_lastRowid = startRowid;
    if (!skipWalked(WalkBudget)) {
        m_atEnd = true;
        return hits;
    }
    hits += fromIndex(count - int(hits.size()));
    if (hits.size() < count)
        m_atEnd = true;
    return hits;
}

QList<FoundMember> MemberNameSearch::walk(int count, int budget)
{
    const QString names = QStringLiteral("Select rowid, MemID, MemName From Member Where ") + After;
    QSqlQuery query = budget > 0
                          ? OpenRecordset(QStringLiteral("Select rowid, MemID, MemName From (") + names +
                                              QStringLiteral(" Order By MemName, rowid Limit ?)"
                                                             " Where MemName Like ? Escape '\\' Order By MemName, rowid Limit ?"),
                                          {m_lastName, m_lastRowid, budget, m_pattern, count})
                          : OpenRecordset(names + QStringLiteral(" And MemName Like ? Escape '\\'"
                                                                 " Order By MemName, rowid Limit ?"),
                                          {m_lastName, m_lastRowid, m_pattern, count});
    return readHits(query);
}

bool MemberNameSearch::skipWalked(int walked)
{
    // The walk stopped short of a screen: go on after the last name it looked at.
    QSqlQuery query = OpenRecordset(QStringLiteral("Select MemName, rowid From Member Where ") + After +
                                        QStringLiteral(" Order By MemName, rowid Limit 1 Offset ?"),
                                    {m_lastName, m_lastRowid, walked - 1});
    if (!query.next())
        return false;
    m_lastName = query.value(0).toString();
    m_lastRowid = query.value(1).toLongLong();
    return true;
}

QList<FoundMember> MemberNameSearch::fromIndex(int count)
{
    // The index gives every member with the text's trigrams; LIKE keeps exactly those that hold the
    // text as the plain scan would. The unary + keeps SQLite from walking the name index instead.
    QSqlQuery query = OpenRecordset(
        QStringLiteral("Select rowid, MemID, MemName From Member Where rowid In (Select rowid From MemberNameSearch"
                       " Where MemberNameSearch Match ?) And ") +
            After + QStringLiteral(" And MemName Like ? Escape '\\' Order By +MemName, rowid Limit ?"),
        {m_phrase, m_lastName, m_lastRowid, m_pattern, count});
    return readHits(query);
}

QList<FoundMember> MemberNameSearch::readHits(QSqlQuery& query)
{
    QList<FoundMember> hits;
    while (query.next()) {
        hits.append({trimmedText(query.value(1)), trimmedText(query.value(2))});
        m_lastRowid = query.value(0).toLongLong();
        m_lastName = query.value(2).toString();
    }
    return hits;
}
