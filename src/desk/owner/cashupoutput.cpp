/*
 * Sends a cash-up either to a printer, as a roll sheet sized for the counter's paper width, or to
 * a PDF file through the report PDF writer. Both paths name the output after the cash-up's time.
 * The print dialog and the file chooser each go through a replaceable std::function held in a
 * function-local static. When that function is empty, the real Qt dialog is used.
 */
#include "desk/owner/cashupoutput.h"

#include "base/filenames.h"
#include "base/formatting.h"
#include "base/messages.h"
#include "base/stations.h"
#include "domain/countersettings.h"
#include "paper/cashupsheet.h"
#include "paper/reportpdfwriter.h"
#include "store/connection.h"
#include "widgets/rollprinting.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

namespace {

// A function-local static, created on first use and shared by every call.
CashUpOutput::PrintDialogRunner& printDialogRunner()
{
    static CashUpOutput::PrintDialogRunner runner;
    return runner;
}

CashUpOutput::FileChooser& fileChooser()
{
    static CashUpOutput::FileChooser chooser;
    return chooser;
}

QString title(const CashUp& cashUp)
{
    return QStringLiteral("ปิดยอด ") + ThaiDateTimeText(cashUp.time);
}

QString suggestedPath(const CashUp& cashUp)
{
    return FileNames::suggestedPath(QStringLiteral("ปิดยอด"), FileNames::momentText(cashUp.time),
                                    QStringLiteral("pdf"));
}

// Through our own writer, so the Thai marks of the text layer survive; the operator is told the outcome.
bool writePdf(const QString& path, const CashUp& cashUp)
{
    const ReportPaper paper;
    QSaveFile file(path);
    // The && chain stops at the first failure. QSaveFile replaces the target only on commit, so a
    // failed write leaves any existing file as it was.
    const bool written =
        file.open(QIODevice::WriteOnly) &&
        WriteReportPdf(file, BuildCashUpSheet(cashUp, gCafeName, paper), paper, title(cashUp)) &&
        file.commit();
    if (!written) {
        ShowError(CashUpOutput::PdfFailed.arg(QDir::toNativeSeparators(path)));
        return false;
    }
    ShowDone(FileNames::savedMessage(path));
    return true;
}

} // namespace

bool CashUpOutput::print(QWidget* parent, const CashUp& cashUp)
{
    // On the counter's receipt printer, the roll it is set up for.
    const RollSheet sheet =
        BuildCashUpRoll(cashUp, gCafeName, LoadCounterSettings(CounterConnection()).paperMillimetres);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(RollPageLayout(sheet));
    printer.setFullPage(true);
    // The print dialog offers its "print to file" under this name, extension and all.
    printer.setDocName(QFileInfo(suggestedPath(cashUp)).fileName());
    const bool accepted = printDialogRunner() ? printDialogRunner()(printer, parent)
                                              : QPrintDialog(&printer, parent).exec() == QDialog::Accepted;
    if (!accepted)
        return false;
    if (!PrintRollSheet(printer, sheet, title(cashUp))) {
        ShowError(QStringLiteral("พิมพ์ใบปิดยอดไม่ได้"));
        return false;
    }
    return true;
}

bool CashUpOutput::savePdf(QWidget* parent, const CashUp& cashUp)
{
    const QString suggested = suggestedPath(cashUp);
    QString path = fileChooser() ? fileChooser()(parent, suggested)
                                 : QFileDialog::getSaveFileName(parent, QStringLiteral("บันทึกใบปิดยอดเป็น PDF"),
                                                                suggested, QStringLiteral("ไฟล์ PDF (*.pdf)"),
                                                                nullptr, QFileDialog::DontUseNativeDialog);
    // An empty path means cancelled, whether it comes from the dialog or a replacement chooser.
    if (path.isEmpty())
        return false;
    // Example: "cashup" becomes "cashup.pdf", while "Cashup.PDF" is kept as it is, because the
    // check ignores case.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    return writePdf(path, cashUp);
}

void CashUpOutput::setPrintDialogRunner(PrintDialogRunner runner)
{
    // Setting an empty function brings back the real dialog, because print tests the runner before
    // calling it.
    printDialogRunner() = std::move(runner);
}

void CashUpOutput::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}
