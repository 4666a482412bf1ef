#pragma once

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

// Printing a paid rental's receipt through the system's printing: any printer, a receipt printer
// on its roll, or a PDF file. The payment is recorded before any of this runs, and stays recorded
// whatever the printer does.
namespace ReceiptPrinting {

inline const QString AskPrompt = QStringLiteral("ต้องการพิมพ์ใบเสร็จหรือไม่");
inline const QString NumberPrompt = QStringLiteral("เลขที่ใบเสร็จ (เลขที่รายการรับเงิน 11 หลัก)");
inline const QString NumberTitle = QStringLiteral("พิมพ์ใบเสร็จซ้ำ");
inline const QString NoSuchStatement = QStringLiteral("ไม่พบรายการรับเงินเลขที่ %1");
inline const QString NotPrinted = QStringLiteral("ไม่ได้พิมพ์ใบเสร็จเลขที่ %1 (การรับเงินบันทึกไว้แล้ว)");

// After a payment, as the settings say: never, ask first, or always.
void afterPayment(QWidget* parent, const QString& stmId);
// Prints the receipt of a statement; tells the operator when it was not printed. Gives whether it was.
bool print(QWidget* parent, const QString& stmId);
// Asks for a statement number and prints its receipt again.
void reprintByNumber(QWidget* parent);

// How the print dialog is shown: it may change the printer (or choose a PDF file) and returns
// false when the operator cancels. Tests install their own; an empty function restores the dialog.
using PrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* parent)>;
void setPrintDialogRunner(PrintDialogRunner runner);

} // namespace ReceiptPrinting
