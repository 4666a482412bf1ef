#pragma once

#include "paper/reportpage.h"

#include <QString>
#include <QStringList>

// A text cut into lines no wider than `width` twips in a report font. Lines end only where a line
// may break (ICU's rules with the Thai dictionary, since Thai writes no spaces between words), so
// no word and no combining mark is ever split; a line break in the text starts a new line. A single
// word wider than `width` keeps a line of its own, which the painter narrows to fit.
QStringList BreakReportText(const QString& text, ReportFont font, int width);
