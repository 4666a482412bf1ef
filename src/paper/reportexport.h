#pragma once

#include "paper/reportpainter.h"

#include <QString>

class ReportDocument;

// Writes every page as a PDF through ReportPdfWriter (A4, the report faces embedded, the text
// extractable exactly as laid out). The file is replaced only when the export completes: a
// cancelled or failed export leaves an existing file as it was.
ReportOutput ExportReportPdf(ReportDocument& document, const QString& path, const ReportProgress& progress = {},
                             QString* error = nullptr);

// Writes the report's rows as CSV: UTF-8 with a byte-order mark (so spreadsheets read the Thai
// text), one line of column headings, then one line per row with the texts of the report's
// columns; amounts as plain numbers. Replaced only when complete, as the PDF is.
ReportOutput ExportReportCsv(ReportDocument& document, const QString& path, const ReportProgress& progress = {},
                             QString* error = nullptr);
