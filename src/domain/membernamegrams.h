#pragma once

#include <QString>
#include <QStringList>

class Connection;

// The pieces of one and two characters of the names, in MemberNameGram keyed by piece and rank, so
// that a text too short for the trigram index reads its hits in name order from the entries of its
// one piece. Characters are Unicode code points, as SQLite counts them; ASCII capitals are made
// small, as LIKE folds them; a piece holding a blank is left out, since a searched text of one or
// two characters, blanks around it taken away, holds none.
namespace MemberNameGrams {

// The distinct pieces of a name, sorted.
QStringList of(const QString& name);

// The piece a text of one or two characters looks up; empty for a longer or empty text.
QString lookedUp(const QString& text);

// Writes the pieces of the name given the rank `rank` (above zero). Triggers take a rank's pieces
// away when its name or rank changes or its member goes.
void add(Connection& db, qint64 rank, const QString& name);

// Writes the pieces of every placed member afresh.
void rebuild(Connection& db);

} // namespace MemberNameGrams
