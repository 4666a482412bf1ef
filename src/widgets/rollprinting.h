#pragma once

#include "paper/rollsheet.h"

#include <QString>

class QPrinter;

// Prints a roll sheet on the printer a print dialog left, on the roll's own page whatever page the
// dialog chose. A printer left writing a PDF file (Qt's print to file, which loses the Thai marks
// in the file's text) gets our own PDF of the sheet in that file instead. False when nothing was
// printed or written.
bool PrintRollSheet(QPrinter& printer, const RollSheet& sheet, const QString& title);
