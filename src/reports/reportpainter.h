#pragma once

#include "reports/reportlayout.h"
#include "reports/reportpage.h"

#include <QFont>
#include <QString>

#include <functional>

class QPainter;
class QPagedPaintDevice;
class ReportDocument;

// The Thai face the reports print in: the first of Garuda, Loma and Norasi (fonts-thai-tlwg)
// that is installed.
QString ReportFontFamily();
// A report font sized in twips, for a painter whose unit is the twip.
QFont ReportFontFor(ReportFont font);

// Paints one page. The painter's unit is the twip and its origin the sheet's top-left corner.
void PaintReportPage(QPainter& painter, const ReportPage& page, const ReportPaper& paper);

enum class ReportOutput { Done, Cancelled, Failed };
// Told the pages done so far and the pages to do; returns false to stop.
using ReportProgress = std::function<bool(int done, int total)>;

// Paints pages first .. last (from 0) on a printer or PDF writer whose origin is the sheet's
// corner (full page, no margins of its own), one device page each.
ReportOutput PaintReportPages(ReportDocument& document, QPagedPaintDevice& device, int first, int last,
                              const ReportProgress& progress = {});
