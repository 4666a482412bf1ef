#pragma once

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

// Printing a paid rental's receipt through the system's printing on the roll's page, or saving it
// as a PDF file from the print dialog's "บันทึกเป็น PDF" button, always through our own PDF writer.
// The payment is recorded before any of this runs, and stays recorded whatever the printer does.
namespace ReceiptPrinting {

inline const QString AskPrompt = QStringLiteral("ต้องการพิมพ์ใบเสร็จหรือไม่");
inline const QString NoSuchStatement = QStringLiteral("ไม่พบรายการรับเงินเลขที่ %1");
inline const QString NotPrinted = QStringLiteral("ไม่ได้พิมพ์ใบเสร็จเลขที่ %1 (การรับเงินบันทึกไว้แล้ว)");
inline const QString SavePdfCaption = QStringLiteral("บันทึกใบเสร็จเป็น PDF");
inline const QString Saved = QStringLiteral("บันทึกใบเสร็จเป็นไฟล์ %1 แล้ว");
inline const QString NotSaved = QStringLiteral("บันทึกไฟล์ %1 ไม่ได้ : %2");

// After a payment, as the settings say: never, ask first, or always.
void afterPayment(QWidget* parent, const QString& stmId);
// Prints the receipt of a statement or saves it as PDF, as the operator chooses in the print dialog;
// tells the operator when it was neither. A copy is marked as one. Gives whether it was printed or
// saved.
bool print(QWidget* parent, const QString& stmId, bool copy = false);
// Offers today's receipts and prints the chosen one again, as a copy.
void reprint(QWidget* parent);

// What the operator chose in the print dialog.
enum class Choice { Print, SavePdf, Cancel };

// How the print dialog is shown: it may change the printer and says what the operator chose. A
// printer left writing a PDF file gets our own PDF of the receipt in that file. Tests install
// their own; an empty function restores the dialog.
using PrintDialogRunner = std::function<Choice(QPrinter& printer, QWidget* parent)>;
void setPrintDialogRunner(PrintDialogRunner runner);

// How the PDF file is chosen; by default Qt's own save dialog, in Thai. An empty result cancels.
using FileChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& suggested,
                                          const QString& filter)>;
void setFileChooser(FileChooser chooser);

} // namespace ReceiptPrinting
