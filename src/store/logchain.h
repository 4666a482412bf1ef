#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

// The record of what was done (AuditLog) as a chain: each row carries LogHash, the SHA-256 (64
// small hex digits) of the row before it (its LogHash, empty before the first row) followed by
// the row's own texts, each as its length in UTF-8 bytes, a colon and the bytes. Rows follow each
// other in LogID order. A row changed, taken out or put in breaks the link of the row after it;
// a history rewritten from some row on, hashes and all, no longer leads to a head noted before.
namespace LogChain {

struct Fields {
    QString time; // as stored: yyyy-MM-dd HH:mm:ss
    QString operatorName;
    QString action;
    QString comId;
    QString stmId;
    QString before;
    QString after;
};

// `stated` (LogStated) is hashed after the row's texts only when it is not empty, so that rows
// without it link as they always have.
QString hash(const QString& previous, const Fields& fields, const QString& stated = QString());

// The newest row's hash, empty while the log is empty.
QString head(QSqlDatabase& db);
inline const QString HeadStatement =
    QStringLiteral("Select LogHash From AuditLog Order By LogID Desc Limit 1");

// The head as people note it: its first 12 hex digits in groups of four ("1a2b-3c4d-5e6f"); empty
// for an empty log.
QString shortCode(const QString& hash);
// The hex digits of a code as typed (groups, blanks and capitals allowed); empty when it is not one.
QString digitsOfCode(const QString& code);

// Gives every row without a hash its link, in LogID order, inside the caller's transaction: the
// rows a version before the chain wrote. The caller lets the updates through the log's guard.
void chainUnchained(QSqlDatabase& db);

// The server's part: a function and a trigger that give every row inserted without a hash its
// link, taking the writers' lock first so that no two rows ever hang from the same one. A role
// without the rights of the record's owner (a counter's) gets the server's time and link on every
// row, whatever it sent; ServerMoment(given) gives the same time to other statements.
QStringList serverStatements(qint64 writerLockKey);
// On the server: from one bound moment text, the moment a rule of the books must use (ServerMoment).
inline const QString MomentStatement = QStringLiteral("Select ServerMoment(?)");

} // namespace LogChain
