#pragma once

#include <QByteArray>
#include <QString>

class Connection;

// The members in Thai dictionary order, kept in MemberNameOrder: each name's collation key and a
// rank whose integer order is the order of the keys. The trigram index of the names is keyed by
// that rank, so its hits come out in name order and a search can stop after a screen of them.
//
// Triggers on Member give every new or renamed member a place-holder rank below every real one
// (writers outside the program included); the program then gives it its real place, inside the
// transaction that wrote the member, or before the next search.
namespace MemberNameOrder {

// The collation key of a name: the collator's version, the Thai collation key of the name as
// QCollator (Thai, case-insensitive) makes it, then the name itself, so that names the collator
// holds equal keep their binary order. Byte order of two keys is the order of their names.
QByteArray key(const QString& name);

// Gives every member waiting for its place its rank; redoes every key and rank when the keys were
// made by another collator version. Must run inside a write transaction.
void update(Connection& db);

// Whether some member is waiting for its place (or the keys are from another collator version).
bool needsUpdate(Connection& db);

} // namespace MemberNameOrder
