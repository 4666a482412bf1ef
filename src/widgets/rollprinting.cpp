/*
 * This file either writes the sheet's own PDF into the printer's output file or paints the sheet
 * at the roll's page layout.
 */
#include "widgets/rollprinting.h"

#include <QPageLayout>
#include <QPrinter>

bool PrintRollSheet(QPrinter& printer, const RollSheet& sheet, const QString& title)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return SaveRollSheetPdf(sheet, title, printer.outputFileName());
    printer.setFullPage(true);
    printer.setPageLayout(RollPageLayout(sheet));
    // Success needs the painting to succeed and the printer to end neither in error nor aborted.
    return PaintRollSheet(printer, sheet) && printer.printerState() != QPrinter::Error &&
           printer.printerState() != QPrinter::Aborted;
}
