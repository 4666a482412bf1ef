#pragma once

#include "members/members.h"

#include <QList>
#include <QString>

#include <optional>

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
    // A place in name order; rowid breaks ties between equal names.
    struct Key
    {
        QString name;
        qint64 rowid;
    };

    QList<FoundMember> walk(int count, const std::optional<Key>& end);
    std::optional<Key> keyAfter(int names) const;
    QList<FoundMember> fromIndex(int count);
    QList<FoundMember> readHits(QSqlQuery& query);

    QString m_pattern;
    QString m_phrase; // empty when the text is too short for the trigram index
    Key m_last; // the last name read
    qint64 m_candidates = -1; // members the trigram index gives for the text, counted once
    bool m_atEnd = false;
};
