/*
 * Opens its own SqliteFile on the path and runs quick_check or integrity_check, capped at 20
 * findings, summing the result up in an Outcome. An Interrupter, when one is given, is attached to
 * that connection only while the check runs.
 */
#include "store/integritycheck.h"

#include <QStringList>

#include <sqlite3.h>

namespace IntegrityCheck {

Outcome run(const QString& path, bool full, SqliteFile::Mode mode, Interrupter* interrupter)
{
    Outcome outcome;
    SqliteFile file(path, mode);
    if (!file.isOpen()) {
        outcome.code = file.code();
        outcome.detail = file.error();
        return outcome;
    }
    if (interrupter)
        interrupter->attach(file.handle());
    QStringList findings;
    const bool done = file.exec(full ? QStringLiteral("PRAGMA integrity_check(20)")
                                     : QStringLiteral("PRAGMA quick_check(20)"),
                                {}, &findings);
    if (interrupter)
        interrupter->detach();
    if (!done) {
        outcome.code = file.code();
        // Extended result codes keep the primary code in the low byte, so an interrupt is
        // recognised whatever extension it carries.
        outcome.interrupted = (file.code() & 0xff) == SQLITE_INTERRUPT;
        outcome.detail = file.error();
        return outcome;
    }
    // A sound file gives exactly one row reading "ok"; any other rows are findings.
    outcome.sound = findings == QStringList{QStringLiteral("ok")};
    if (!outcome.sound) {
        outcome.code = SQLITE_CORRUPT;
        // Only the first five findings are kept for the message.
        outcome.detail = findings.mid(0, 5).join(QLatin1Char('\n'));
    }
    return outcome;
}

} // namespace IntegrityCheck
