#pragma once

#include "paper/reportlayout.h"
#include "paper/reportpage.h"

#include <QDate>
#include <QStringList>

#include <memory>

class QChart;

// A saved chart: one landscape A4 page of the page model, so that the reports' painter makes its
// picture and their PDF writer its PDF. The shop's name, the chart's title and the range of days
// head the page and the notes close it; the chart's drawing is a picture in between, and each text
// the chart shows (labels, titles, legend) is a text of the page at the place the chart puts it.
namespace ChartSheet {

// A4 landscape.
ReportPaper paper();

// The page of `chart`, laid out afresh at the page's size. `pixelsPerTwip` is the resolution of
// the drawing's picture: 0.1 for a 144 dpi image of the page, more for print.
ReportPage build(std::unique_ptr<QChart> chart, const QString& cafeName, QDate first, QDate last,
                 const QStringList& notes, double pixelsPerTwip);

} // namespace ChartSheet
