#pragma once

#include <QString>

class QSqlDatabase;

namespace Schema {

// The version this program writes and expects in PRAGMA user_version.
constexpr int CurrentVersion = 5;

// The order of the member list: codes of digits only by their value (fewer significant digits
// first, then the digits as text: the order of the code padded with zeros, and still numeric for
// codes longer than ten digits), then the other codes in text order. An index of Member follows
// exactly these terms, so a statement must order by them word for word to be served by it.
inline const QString MemberCodeOrder = QStringLiteral(
    " (MemID = '' Or MemID Glob '*[^0-9]*'),"
    " (Case When MemID <> '' And MemID Not Glob '*[^0-9]*' Then length(ltrim(MemID, '0')) Else 0 End),"
    " (Case When MemID <> '' And MemID Not Glob '*[^0-9]*' Then ltrim(MemID, '0') Else MemID End),"
    " MemID");

// Brings the database at `path` from an older version up to CurrentVersion inside one
// transaction. Refuses a file that is not one of ours (version 0) or that a newer program wrote.
void migrate(QSqlDatabase& db, const QString& path);

// Writes the database the shop is delivered with: tables, views, indexes, the stations "01" to
// "54" all free and the built-in member type "00". Refuses to touch an existing file.
void createDeliveredDatabase(const QString& path);

} // namespace Schema
