#pragma once

#include "domain/cashup.h"

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

// The cash-up sheet on paper or in a PDF file, through the reports' painter and PDF writer.
namespace CashUpOutput {

inline const QString PdfFailed = QStringLiteral("บันทึกไฟล์ %1 ไม่ได้");

// The sheet carries the shop's name. Through the print dialog, on the receipt roll (a print-to-file
// is written by our own PDF writer); false when the operator cancels it.
bool print(QWidget* parent, const CashUp& cashUp, const QString& shopName);
// Asks for a file and writes the sheet there; false when cancelled or not written (the operator is told).
bool savePdf(QWidget* parent, const CashUp& cashUp, const QString& shopName);

// Seams for tests: how the print dialog is run, and how the PDF file is chosen (an empty name
// cancels). Empty functions restore the dialogs.
using PrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* parent)>;
void setPrintDialogRunner(PrintDialogRunner runner);
using FileChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
void setFileChooser(FileChooser chooser);

} // namespace CashUpOutput
