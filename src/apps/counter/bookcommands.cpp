/*
 * Runs the --verify-books command: opens a connection of its own to the database, hands it to
 * BookCheck::verify with a progress callback, prints the outcome's message, and turns the outcome
 * into the exit code; any DatabaseError, at opening or while checking, gives 2.
 */
#include "bookcommands.h"

#include "domain/bookcheck.h"
#include "store/connection.h"
#include "store/databaseerror.h"

#include <QTextStream>

#include <unistd.h>

namespace BookCommands {

int verifyBooks(const QString& database, const QString& headCode)
{
    QTextStream err(stderr);
    std::unique_ptr<Connection> db;
    try {
        db = OpenConnection(database, QStringLiteral("brimvale-verify"));
    } catch (const DatabaseError& error) {
        err << error.message() << Qt::endl;
        return 2;
    }
    const bool terminal = isatty(STDERR_FILENO);
    bool shown = false;
    try {
        const BookCheck::Outcome outcome = BookCheck::verify(*db, headCode, [&](qint64 done, qint64 total) {
            // Progress shows only on a terminal and only for more than 50000 rows, so piped output
            // and small books stay clean; each line starts with \r to write over the one before.
            if (!terminal || total < 50000)
                return;
            err << QStringLiteral("\rตรวจบันทึกการทำงานแล้ว %1 จาก %2 แถว").arg(done).arg(total) << Qt::flush;
            shown = true;
        });
        // Ends the progress line, so the outcome does not print onto it.
        if (shown)
            err << QLatin1Char('\n');
        QTextStream(outcome.sound() ? stdout : stderr) << outcome.message() << Qt::endl;
        return outcome.sound() ? 0 : 1;
    } catch (const DatabaseError& error) {
        err << error.message() << Qt::endl;
        return 2;
    }
}

} // namespace BookCommands
