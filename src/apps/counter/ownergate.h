#pragma once

#include "domain/auditlog.h"

#include <QString>

#include <optional>

// The owner's login that the commands changing the shop's keys and files ask for on the terminal
// where the shop keeps accounts; a shop without accounts runs them as before.
namespace OwnerGate {

// Asks for an owner's name and password when `database` keeps accounts. Gives the owner's name
// (empty for a shop without accounts), or nothing when refused: the refusal is told on the
// terminal and, with who asked and for what (`command`), written to the shop's record. A
// database that can't be read asks an owner of `fallback` (a copy being restored) when given,
// and lets the command through otherwise (it fails on its own).
std::optional<QString> askOwner(const QString& database, const QString& command,
                                const QString& fallback = QString());

// One line from the terminal, through the same reader as askOwner (so piped answers follow each
// other), not echoed on a terminal.
QString readSecret(const QString& prompt);

// Writes the row of a command done by `owner` into the shop's record; a failure is only warned
// about (the command is done).
void record(const QString& database, const QString& owner, AuditLog::Action action, const QString& comId,
            const QString& after);

} // namespace OwnerGate
