#pragma once

#include <QString>

// The command-line commands about the books: checking them against their record, and the owner's
// login that commands which change the shop's keys or files ask for.
namespace BookCommands {

// --verify-books [--head CODE]: walks the record and the books of `database`, shows progress on a
// terminal, says what it found in Thai; 0 when sound, 1 when not, 2 when it could not be read.
int verifyBooks(const QString& database, const QString& headCode);

} // namespace BookCommands
