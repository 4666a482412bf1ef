/*
 * Prints a cash-up on the counter's receipt roll or saves it as an A4 PDF. Both paths ask the user
 * first, through a print dialog or a save-file dialog. Either dialog can be replaced by a function
 * set through setPrintDialogRunner or setFileChooser, and these replacements are kept in
 * function-local statics that every call shares. Each output returns false when the user cancels
 * or when writing fails; a failure also shows an error message.
 */
#include "owner/cashupoutput.h"

#include "common/formatting.h"
#include "common/messages.h"
#include "common/stations.h"
#include "counter/countersettings.h"
#include "owner/cashupsheet.h"
#include "reports/reportpdfwriter.h"
#include "reports/rollprinting.h"

#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

namespace {

// Empty until setPrintDialogRunner stores a runner, and print uses QPrintDialog while it is empty.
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

} // namespace

bool CashUpOutput::print(QWidget* parent, const CashUp& cashUp)
{
    // On the counter's receipt printer, the roll it is set up for.
    const RollSheet sheet = BuildCashUpRoll(cashUp, gCafeName, LoadCounterSettings().paperMillimetres);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(RollPageLayout(sheet));
    printer.setFullPage(true);
    printer.setDocName(title(cashUp));
    // A false result from the runner or the dialog cancels printing without any message.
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
    // The suggested name carries the cash-up time down to the second, in the home folder.
    const QString suggested = QDir::home().filePath(
        QStringLiteral("cashup-%1.pdf").arg(cashUp.time.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    QString path = fileChooser() ? fileChooser()(parent, suggested)
                                 : QFileDialog::getSaveFileName(parent, QStringLiteral("บันทึกใบปิดยอดเป็น PDF"),
                                                                suggested, QStringLiteral("ไฟล์ PDF (*.pdf)"),
                                                                nullptr, QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return false;
    // Adds ".pdf" only when the name lacks it in any letter case, so "SHEET.PDF" is kept as typed.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    const ReportPaper paper;
    // QSaveFile replaces the target only on commit, and the && chain stops at the first failing
    // step, so a failed open or write never reaches commit.
    QSaveFile file(path);
    const bool written =
        file.open(QIODevice::WriteOnly) &&
        WriteReportPdf(file, BuildCashUpSheet(cashUp, gCafeName, paper), paper, title(cashUp)) &&
        file.commit();
    if (!written) {
        ShowError(PdfFailed.arg(QDir::toNativeSeparators(path)));
        return false;
    }
    ShowInfo(QStringLiteral("บันทึกไฟล์ %1 แล้ว").arg(QDir::toNativeSeparators(path)));
    return true;
}

void CashUpOutput::setPrintDialogRunner(PrintDialogRunner runner)
{
    printDialogRunner() = std::move(runner);
}

void CashUpOutput::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}
