#pragma once

#include "members/members.h"

#include <QList>
#include <QString>

class QSqlQuery;

// The hits of the name search, read a screen at a time in name order, so that the first screen
// shows at once however many members there are. Every member, card members included, whose name
// contains the text (blanks around it ignored, "%", "_" and "\" plain characters, ASCII letters in
// either case as LIKE finds them).
class MemberNameSearch
{
public:
    explicit MemberNameSearch(const QString& text);

    // The next hits, at most `count`; fewer only at the end.
    QList<FoundMember> next(int count);
    bool atEnd() const { return m_atEnd; }

private:
    QList<FoundMember> walk(int count, int budget);
    QList<FoundMember> fromIndex(int count);
    bool skipWalked(int walked);
    QList<FoundMember> readHits(QSqlQuery& query);

    QString m_pattern;
    QString m_phrase; // empty when the text is too short for the trigram index
    QString m_lastName;
    qint64 m_lastRowid;
    bool m_atEnd = false;
};
