/*
 * Builds roll paper in twips and puts a finished sheet out three ways: painted with any painter,
 * printed on one page of a paged device, or saved as a one-page PDF through ReportPdfWriter. The
 * painted paths scale the painter so that its unit is the twip.
 */
#include "paper/rollsheet.h"

#include "paper/reportpainter.h"
#include "paper/reportpdfwriter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSaveFile>

namespace {

// 1440 twips to the inch and 25.4 mm to the inch give mm × 14400 / 254; the added 127 rounds to
// the nearest twip: 58 mm gives 3288 and 80 mm gives 4535.
constexpr int twipsOf(int millimetres)
{
    return (millimetres * 14400 + 127) / 254;
}

} // namespace

ReportPaper RollPaper(int millimetres)
{
    // 5 mm on each side: a 58 mm printer prints 48 mm, an 80 mm one 72 mm.
    constexpr int Margin = 280;
    ReportPaper paper;
    paper.width = twipsOf(millimetres == 58 ? 58 : 80);
    // Zero until RollWriter::finish sets it to the content's length.
    paper.height = 0;
    paper.leftMargin = Margin;
    paper.topMargin = Margin;
    paper.bottomMargin = Margin;
    return paper;
}

QPageLayout RollPageLayout(const RollSheet& sheet)
{
    // A point is 20 twips, so a 3288-twip roll is a page 164.4 points wide.
    return QPageLayout(QPageSize(QSizeF(sheet.paper.width, sheet.paper.height) / 20.0, QPageSize::Point,
                                 QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void PaintRollSheet(QPainter& painter, const RollSheet& sheet)
{
    PaintReportPage(painter, sheet.page, sheet.paper);
}

bool PaintRollSheet(QPagedPaintDevice& device, const RollSheet& sheet)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Logical dots per inch over 1440 makes one painter unit a twip.
    painter.scale(device.logicalDpiX() / 1440.0, device.logicalDpiY() / 1440.0);
    PaintRollSheet(painter, sheet);
    return painter.end();
}

bool SaveRollSheetPdf(const RollSheet& sheet, const QString& title, const QString& path, QString* error)
{
    QSaveFile file(path);
    // The && chain stops at the first failure, so commit runs only after the whole PDF is written;
    // an uncommitted QSaveFile leaves the existing file untouched.
    const bool saved = file.open(QIODevice::WriteOnly) &&
                       WriteReportPdf(file, {sheet.page}, sheet.paper, title) && file.commit();
    if (!saved && error)
        *error = file.errorString();
    return saved;
}
