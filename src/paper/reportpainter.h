#pragma once

#include "paper/reportlayout.h"
#include "paper/reportpage.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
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
// The natural width of a text in a report font, in twips, as the painter and the PDF writer lay it.
double ReportTextWidth(ReportFont font, const QString& text);

// Where a text item is drawn: the start of its baseline (twips from the printable area's corner)
// and the scale that keeps it inside its box. A text wider than its box is narrowed (and, past
// three quarters, made smaller too), so that a long number never runs into its neighbour; a free
// text (clipped) is cut at the box's edges instead. The painter and the PDF writer both draw by it.
struct ReportTextPlacement
{
    QPointF origin;
    double xScale = 1;
    double yScale = 1;
    bool clipped = false;
    QRectF clip;
};
ReportTextPlacement PlaceReportText(const ReportItem& item);

// Paints one page. The painter's unit is the twip and its origin the sheet's top-left corner.
void PaintReportPage(QPainter& painter, const ReportPage& page, const ReportPaper& paper);

enum class ReportOutput { Done, Cancelled, Failed };
// Told the pages done so far and the pages to do; returns false to stop.
using ReportProgress = std::function<bool(int done, int total)>;

// Paints pages first .. last (from 0) on a printer or PDF writer whose origin is the sheet's
// corner (full page, no margins of its own), one device page each.
ReportOutput PaintReportPages(ReportDocument& document, QPagedPaintDevice& device, int first, int last,
                              const ReportProgress& progress = {});
