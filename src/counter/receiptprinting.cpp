/*
 * Prints a statement's receipt through a print dialog that can be swapped out. print reads the
 * data, builds the receipt at the configured roll width, sizes the printer's page to it, and
 * paints only after the dialog is accepted. Both afterPayment and reprintByNumber end in print.
 */
#include "counter/receiptprinting.h"

#include "common/messages.h"
#include "common/windowparts.h"
#include "counter/countersettings.h"
#include "counter/receipt.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

namespace ReceiptPrinting {

namespace {

bool runPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("พิมพ์ใบเสร็จ"));
    return runModalToOwner(dialog) == QDialog::Accepted;
}

PrintDialogRunner& dialogRunner()
{
    // One runner for the whole process, created on first use with the real dialog.
    static PrintDialogRunner runner = runPrintDialog;
    return runner;
}

} // namespace

void setPrintDialogRunner(PrintDialogRunner runner)
{
    // An empty function puts the dialog back, so dialogRunner() always holds something callable.
    dialogRunner() = runner ? std::move(runner) : PrintDialogRunner(runPrintDialog);
}

bool print(QWidget* parent, const QString& stmId)
{
    const std::optional<ReceiptData> data = ReadReceiptData(stmId);
    if (!data) {
        ShowError(NoSuchStatement.arg(stmId.trimmed()));
        return false;
    }
    const Receipt receipt = BuildReceipt(*data, LoadCounterSettings().paperMillimetres);

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("ใบเสร็จ ") + data->stmId);
    // Full page with zero margins, because the receipt carries its own margins. The page size is
    // converted from twips to points at 20 per point, so 4535 twips on 80 mm paper is 226.75 pt.
    printer.setFullPage(true);
    // The roll's width and the receipt's own length; a sheet printer takes it as a custom size.
    printer.setPageLayout(QPageLayout(QPageSize(QSizeF(receipt.paper.width, receipt.paper.height) / 20.0,
                                                QPageSize::Point, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    // Cancelling the dialog, a painting failure, or a printer left in error or aborted all count
    // as not printed and show the notice. Nothing is painted after a cancel.
    const bool printed = dialogRunner()(printer, parent) && PaintReceipt(printer, receipt) &&
                         printer.printerState() != QPrinter::Error &&
                         printer.printerState() != QPrinter::Aborted;
    if (!printed)
        ShowInfo(NotPrinted.arg(data->stmId));
    return printed;
}

void afterPayment(QWidget* parent, const QString& stmId)
{
    switch (LoadCounterSettings().receiptMode) {
    case CounterSettings::Never:
        return;
    case CounterSettings::Ask:
        // No by default: a hurried Enter wastes no paper.
        if (AskYesNo(AskPrompt, false) != Messages::Yes)
            return;
        break;
    case CounterSettings::Always:
        break;
    }
    print(parent, stmId);
}

void reprintByNumber(QWidget* parent)
{
    const QString number = InputBox(NumberPrompt, NumberTitle).trimmed();
    // A blank answer prints nothing.
    if (!number.isEmpty())
        print(parent, number);
}

} // namespace ReceiptPrinting
