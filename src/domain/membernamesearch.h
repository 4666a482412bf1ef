#pragma once

#include "domain/members.h"

#include <QList>
#include <QString>

class Connection;
class QSqlQuery;

// The hits of the name search, read a screen at a time in Thai dictionary order (the order of
// sortByName), so that the first screen shows at once however many members there are. Every
// member, card members included, whose name contains the text (blanks around it ignored, "%", "_"
// and "\" plain characters, ASCII letters in either case as LIKE finds them).
class MemberNameSearch
{
public:
    // Places first any member still waiting for its place in the order (see MemberNameOrder).
    MemberNameSearch(Connection& db, const QString& text);

    // The next hits, at most `count`; fewer only at the end.
    QList<FoundMember> next(int count);
    bool atEnd() const { return m_atEnd; }

private:
    QList<FoundMember> readHits(QSqlQuery& query);

    Connection& m_db;
    QString m_pattern;
    QString m_piece;       // the piece a text of one or two characters looks up
    QString m_phrase;      // the trigram index's phrase for a longer text
    bool m_all = false;    // an empty text: every member
    qint64 m_lastRank = 0; // the rank of the last hit read
    bool m_atEnd = false;
};
