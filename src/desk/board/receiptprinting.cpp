/*
 * Prints or saves a receipt. print() reads the statement from the counter's database and builds
 * the receipt at the configured paper width. It sizes the printer to the roll, then asks the
 * installed dialog runner what to do: print, save a PDF through the installed file chooser and our
 * own writer, or cancel. A result of NotDone tells the operator the receipt was not printed; Told
 * means an error was already shown. afterPayment follows the receipt mode, and reprint prints a
 * copy of the receipt picked in FrmReprint. The runner and chooser are function-local statics that
 * the setters replace.
 */
#include "desk/board/receiptprinting.h"

#include "base/clock.h"
#include "base/filenames.h"
#include "base/messages.h"
#include "desk/board/frmreprint.h"
#include "domain/countersettings.h"
#include "paper/receipt.h"
#include "store/connection.h"
#include "widgets/rollprinting.h"
#include "widgets/windowparts.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace ReceiptPrinting {

namespace {

// It differs from Rejected (0) and Accepted (1), so done() can report the PDF button through the
// dialog's own result.
constexpr int SavePdfResult = 2; // beside QDialog::Accepted and Rejected

Choice runPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("พิมพ์ใบเสร็จ"));
    // Qt's "print to file" drops the Thai marks the shaper moves and puts the roll on a sheet;
    // this button writes the receipt through our own PDF writer, whose text reads back exactly.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    // If the dialog has no button box, no PDF button is added and only printing or cancelling is
    // offered.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* save = buttons->addButton(QStringLiteral("บันทึกเป็น PDF"), QDialogButtonBox::ActionRole);
        save->setObjectName(QStringLiteral("SavePdf"));
        QObject::connect(save, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(SavePdfResult); });
    }
    // Rejected and any other unknown result count as Cancel.
    switch (runModalToOwner(dialog)) {
    case QDialog::Accepted:
        return Choice::Print;
    case SavePdfResult:
        return Choice::SavePdf;
    default:
        return Choice::Cancel;
    }
}

QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& suggested,
                       const QString& filter)
{
    // Qt's own dialog, which speaks Thai.
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

PrintDialogRunner& dialogRunner()
{
    // Set up on first use. setPrintDialogRunner assigns through this reference.
    static PrintDialogRunner runner = runPrintDialog;
    return runner;
}

FileChooser& fileChooser()
{
    static FileChooser chooser = chooseSaveFile;
    return chooser;
}

// Told: it failed and the operator was already told why.
enum class Outcome { Done, NotDone, Told };

Outcome savePdf(QWidget* parent, const Receipt& receipt, const QString& stmId, const QString& title)
{
    const QString suggested =
        FileNames::suggestedPath(QStringLiteral("ใบเสร็จ"), stmId, QStringLiteral("pdf"));
    QString path = fileChooser()(parent, SavePdfCaption, suggested, QStringLiteral("ไฟล์ PDF (*.pdf)"));
    // An empty path means the operator cancelled, and print() then shows NotPrinted.
    if (path.isEmpty())
        return Outcome::NotDone;
    // For example, "a" becomes "a.pdf", while "A.PDF" is kept as it is.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    QString error;
    // The writer's error text is shown with the path. Told stops print() from adding a second
    // message.
    if (!SaveRollSheetPdf(receipt, title, path, &error)) {
        ShowError(NotSaved.arg(QDir::toNativeSeparators(path), error));
        return Outcome::Told;
    }
    ShowDone(Saved.arg(QDir::toNativeSeparators(path)));
    return Outcome::Done;
}

} // namespace

void setPrintDialogRunner(PrintDialogRunner runner)
{
    // An empty function puts the built-in dialog back in place.
    dialogRunner() = runner ? std::move(runner) : PrintDialogRunner(runPrintDialog);
}

void setFileChooser(FileChooser chooser)
{
    fileChooser() = chooser ? std::move(chooser) : FileChooser(chooseSaveFile);
}

bool print(QWidget* parent, const QString& stmId, bool copy)
{
    const std::optional<ReceiptData> data = ReadReceiptData(CounterConnection(), stmId);
    // When there is no such statement, the error is shown and no dialog is opened.
    if (!data) {
        ShowError(NoSuchStatement.arg(stmId.trimmed()));
        return false;
    }
    const Receipt receipt =
        BuildReceipt(*data, LoadCounterSettings(CounterConnection()).paperMillimetres, copy);
    const QString title = QStringLiteral("ใบเสร็จ ") + data->stmId;

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setFullPage(true);
    // The roll's width and the receipt's own length; a sheet printer takes it as a custom size.
    printer.setPageLayout(RollPageLayout(receipt));
    Outcome outcome = Outcome::NotDone;
    switch (dialogRunner()(printer, parent)) {
    case Choice::Print:
        // A false result from PrintRollSheet is reported like a cancel.
        outcome = PrintRollSheet(printer, receipt, title) ? Outcome::Done : Outcome::NotDone;
        break;
    case Choice::SavePdf:
        outcome = savePdf(parent, receipt, data->stmId, title);
        break;
    case Choice::Cancel:
        break;
    }
    if (outcome == Outcome::NotDone)
        ShowInfo(NotPrinted.arg(data->stmId));
    return outcome == Outcome::Done;
}

void afterPayment(QWidget* parent, const QString& stmId)
{
    // The settings are read again for every payment, so a change takes effect at once.
    switch (LoadCounterSettings(CounterConnection()).receiptMode) {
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

void reprint(QWidget* parent)
{
    FrmReprint picker(Clock::today(), parent);
    // A picker accepted with an empty id prints nothing. A receipt printed from here is marked as
    // a copy.
    if (runModalToOwner(picker) == QDialog::Accepted && !picker.retStmId.isEmpty())
        print(parent, picker.retStmId, true);
}

} // namespace ReceiptPrinting
