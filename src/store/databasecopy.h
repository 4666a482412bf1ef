#pragma once

#include "base/money.h"

#include <QHash>
#include <QString>
#include <QStringList>

class QSqlDatabase;

// Moving a shop's data from one database to another (a SQLite file to a PostgreSQL server and
// back). Only the tables that hold the shop's own rows are copied; the day sums and the name order
// follow from them through the destination's own triggers, as they would for the program's writes.
namespace DatabaseCopy {

// The tables copied, in the order they are written.
const QStringList& DataTables();

// What must be equal on both sides for a copy to count: the rows of every copied table and the money
// of the paid, the cancelled and the counted-up rentals, added up exactly.
struct Totals
{
    QHash<QString, qint64> rows;
    QHash<QString, Money> money;
    bool operator==(const Totals&) const = default;
};
Totals Measure(QSqlDatabase& db);
// The first difference between two measurements, as "Statement: 120 rows / 119 rows"; empty when equal.
QString FirstDifference(const Totals& from, const Totals& to);

// The program's --copy-database: copies the shop at `from` (a file or a server address) into `to`,
// a file that does not exist yet or an empty database on a server, in one transaction, and keeps the
// copy only when every count and money total of both sides agree. The source is only read.
struct Outcome
{
    bool copied = false;
    QString message; // for the operator, in Thai
};
Outcome CopyDatabase(const QString& from, const QString& to);

// Copies every row of the data tables of `from` into `to`, whose tables hold nothing but what a new
// database is delivered with (those rows are replaced). Row ids travel with the rows, so the order of
// entry is kept. Runs inside the caller's transaction on `to`; throws DatabaseError.
void CopyRows(QSqlDatabase& from, QSqlDatabase& to);

} // namespace DatabaseCopy
