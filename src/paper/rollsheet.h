#pragma once

#include "paper/reportlayout.h"
#include "paper/reportpage.h"

#include <QString>

class QIODevice;
class QPagedPaintDevice;
class QPainter;
class QPageLayout;

// One page for a roll of paper (a receipt printer's): the roll's width, as long as its content.
struct RollSheet {
    ReportPaper paper;
    ReportPage page;

    int printableWidth() const { return paper.width - 2 * paper.leftMargin; }
};

// 58 or 80 mm (anything else is taken as 80), with the margins roll printers cannot reach; the
// height is 0 until a sheet is written on it.
ReportPaper RollPaper(int millimetres);

// The printer's page for the sheet: the roll's width and the sheet's length, no margins.
QPageLayout RollPageLayout(const RollSheet& sheet);

// Paints the sheet with the painter's unit the twip and its origin the paper's corner.
void PaintRollSheet(QPainter& painter, const RollSheet& sheet);
// Paints the sheet on one page of a printer set to its paper. False when the device could not be
// painted on.
bool PaintRollSheet(QPagedPaintDevice& device, const RollSheet& sheet);

// Writes the sheet as a one-page PDF of the roll's size through our own PDF writer. The file is
// replaced only when complete; on failure `error` says why.
bool SaveRollSheetPdf(const RollSheet& sheet, const QString& title, const QString& path,
                      QString* error = nullptr);
