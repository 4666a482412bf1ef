#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class Connection;

// Whether the books are still as the record wrote them: the record's chain (LogChain) from its
// first row to its last, and every statement, cancellation and cash-up against the row written
// with it. A file's owner can rewrite both and the chain after them; only a head noted elsewhere
// (the cash-up sheet prints it) shows that, so a head can be given to be found on the chain.
namespace BookCheck {

// The first row (by the record's order) that no longer fits: the record row, or the statement,
// cancellation or cash-up when it has no row.
struct Break {
    QDateTime time;
    QString action; // as the owner reads it
    QString what;   // what does not fit, in the operator's words
};

struct Outcome {
    qint64 rows = 0; // record rows walked
    QString head;    // the last row's hash, empty for an empty record
    std::optional<Break> firstBreak;
    int breaks = 0; // every fault found
    bool headAsked = false;
    bool headFound = false; // the row of the head given is on an unbroken chain
    bool sound() const { return !firstBreak && (!headAsked || headFound); }
    // What the operator is told, in Thai: a sound book with its head, or the first break.
    QString message() const;
};

// Walks the whole record and the books on `db`. `headCode` (as printed, groups allowed) must be
// the start of some row's hash with the chain unbroken up to that row. `progress` hears (done,
// total) every so many rows.
Outcome verify(Connection& db, const QString& headCode = QString(),
               const std::function<void(qint64, qint64)>& progress = {});

// The chain's head as the cash-up sheet prints it (LogChain::shortCode).
QString headCode(Connection& db);

} // namespace BookCheck
