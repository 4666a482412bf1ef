#pragma once

#include "paper/rollsheet.h"

#include <QString>

// Checks a sheet for a paper roll as a customer would hold it: every item within the printable
// width, no text cut or squeezed to fit its box; then saves it as a PDF at `path` and reads it with
// poppler's tools: the page is the roll's width, its text (pdftotext) is the page's texts in order,
// and no word reaches into the margins. Fails the running test at the first fault.
void CheckRollSheet(const RollSheet& sheet, const QString& path);
