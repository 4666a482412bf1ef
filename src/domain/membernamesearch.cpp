#include "domain/membernamesearch.h"

#include "domain/membernamegrams.h"
#include "domain/membernameorder.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"

#include <QSqlQuery>

namespace {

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

} // namespace

MemberNameSearch::MemberNameSearch(Connection& db, const QString& text) : m_db(db)
{
    const QString trimmed = text.trimmed();
    m_pattern = containsPattern(trimmed);
    m_all = trimmed.isEmpty();
    // The trigram index knows texts of three characters or more, counted as SQLite counts them;
    // shorter ones are looked up by their piece.
    m_piece = MemberNameGrams::lookedUp(trimmed);
    if (!m_all && m_piece.isEmpty())
        m_phrase = phraseOf(trimmed);
    if (MemberNameOrder::needsUpdate(db)) {
        Transaction transaction(db);
        MemberNameOrder::update(db);
        transaction.commit();
    }
}

QList<FoundMember> MemberNameSearch::next(int count)
{
    QList<FoundMember> hits;
    if (m_atEnd || count <= 0)
        return hits;
    const auto open = [&] {
        if (m_all)
            return m_db.openRecordset(
                QStringLiteral("Select NameRank, MemID, MemName From MemberNameOrder Where NameRank > ?"
                               " Order By NameRank Limit ?"),
                {m_lastRank, count});
        // The entries of a piece come in rank order, that is in name order.
        if (!m_piece.isEmpty())
            return m_db.openRecordset(
                QStringLiteral(
                    "Select o.NameRank, o.MemID, o.MemName From MemberNameGram g Join MemberNameOrder o"
                    " On o.NameRank = g.NameRank Where g.Gram = ? And g.NameRank > ? And ") +
                    m_db.dialect().likeAnyCase(QStringLiteral("o.MemName")) +
                    QStringLiteral(" Order By g.NameRank Limit ?"),
                {m_piece, m_lastRank, m_pattern, count});
        const Dialect::Statement search =
            m_db.dialect().namesContaining(m_phrase, m_pattern, m_lastRank, count);
        return m_db.openRecordset(search.sql, search.values);
    };
    QSqlQuery query = open();
    hits = readHits(query);
    if (hits.size() < count)
        m_atEnd = true;
    return hits;
}

QList<FoundMember> MemberNameSearch::readHits(QSqlQuery& query)
{
    QList<FoundMember> hits;
    while (query.next()) {
        hits.append({query.value(1).toString(), trimmedText(query.value(2))});
        m_lastRank = query.value(0).toLongLong();
    }
    return hits;
}
