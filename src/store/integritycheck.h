#pragma once

#include "store/sqlitefile.h"

#include <QString>

// Reading a database file page by page for damage.
namespace IntegrityCheck {

struct Outcome {
    bool sound = false;
    bool interrupted = false;
    int code = 0;   // SQLite's result code when the file could not be read to the end
    QString detail; // SQLite's first findings, or why the file could not be read
};

// PRAGMA quick_check, or the slower integrity_check (which also compares every index with its
// table) when `full`, on a connection of its own.
Outcome run(const QString& path, bool full, SqliteFile::Mode mode, Interrupter* interrupter = nullptr);

} // namespace IntegrityCheck
