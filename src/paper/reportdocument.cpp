/*
 * Builds a report's pages as lists of positioned text and rule items in twips, from a layout, a
 * row source and a pagination fixed once in the constructor. The pagination decides which rows and
 * how much height each page gets. buildPage lays out the page header, those rows, the grand totals
 * on the last page only, and the page footer. Rows reach a page in one of two ways: by reading
 * that page's slice alone, or through one forward cursor shared by a range of pages. Cells are
 * looked up by their position in the layout's field list.
 */
#include "paper/reportdocument.h"

#include "base/formatting.h"
#include "paper/reportlinebreak.h"

#include <algorithm>

namespace {

constexpr int HeadingTop = 975;
constexpr int HeadingHeight = 270;
constexpr int BoxHeight = 270;
constexpr int FooterTextTop = 165;
constexpr int FooterTextHeight = 285;

ReportItem textItem(ReportBand band, const QString& name, const QRect& box, const QString& text,
                    Qt::Alignment alignment, ReportFont font, int row = -1)
{
    return ReportItem{ReportItem::Text, band, name, box, text, alignment, font, row, false, {}};
}

ReportItem ruleItem(ReportBand band, int top, int width)
{
    return ReportItem{ReportItem::Rule,
                      band,
                      QString(),
                      QRect(0, top, width, 0),
                      QString(),
                      Qt::AlignLeft,
                      ReportFont::Detail,
                      -1,
                      false,
                      {}};
}

// Pairs a total with its column's name by dropping the column name's three-letter prefix: "txtAmt"
// gives "txtTotalAmt".
QString totalName(const QString& columnName)
{
    return QStringLiteral("txtTotal") + columnName.mid(3);
}

} // namespace

// Members are initialised in declaration order. m_pagination can use m_layout, m_paper and
// m_source only because the header declares them before it; reordering the members would hand it
// objects not yet constructed.
ReportDocument::ReportDocument(ReportLayout layout, std::unique_ptr<ReportRowSource> source, QString cafeName,
                               QString title, QDate printDate, ReportPaper paper)
    : m_layout(std::move(layout)), m_source(std::move(source)), m_cafeName(std::move(cafeName)),
      m_title(std::move(title)), m_printDate(printDate), m_paper(paper),
      m_pagination(m_layout, m_paper, m_source->rowCount(), wrappedLines(m_layout, *m_source)),
      m_totals(m_source->totals())
{
    // Each column keeps the index of its field in layout.fields(), the order a row's values
    // follow. A row-counter column gets -1 and takes its value from the row's position instead.
    const QStringList fields = m_layout.fields();
    for (const ReportColumn& column : m_layout.columns)
        m_columnFields << (column.format == ReportFormat::RowNumber ? -1 : int(fields.indexOf(column.field)));
}

// Gives one entry per row: the most lines any wrapped column needs for it, at least 1. An empty
// list sends the pagination down its path where every row has the layout's height.
QList<int> ReportDocument::wrappedLines(const ReportLayout& layout, ReportRowSource& source)
{
    if (!layout.wraps())
        return {};
    // Only wrapped reports pay for reading their rows before the first page.
    const QStringList fields = layout.fields();
    QList<int> lines;
    lines.reserve(source.rowCount());
    const auto cursor = source.cursor(0);
    ReportRow row;
    while (cursor->next(row)) {
        int most = 1;
        for (const ReportColumn& column : layout.columns) {
            if (!column.wrap)
                continue;
            const QString text =
                FormatReportValue(row.value(int(fields.indexOf(column.field))), column.format);
            // Each wrapped column is broken at its own box width, and the tallest cell sets the
            // row's line count. A 3-line cell beside a 2-line cell gives 3.
            most = std::max(most, int(BreakReportText(text, ReportFont::Detail, column.box.width).size()));
        }
        lines << most;
    }
    return lines;
}

QStringList ReportDocument::cellLines(int column, int row, const ReportRow& values) const
{
    const QString text = cellText(column, row, values);
    const ReportColumn& shown = m_layout.columns.at(column);
    return shown.wrap ? BreakReportText(text, ReportFont::Detail, shown.box.width) : QStringList{text};
}

ReportPage ReportDocument::page(int index)
{
    // Out-of-range indexes fall back to the first or last page; the pagination always has at least
    // one page, so the range is never empty. A totals-only last page asks for zero rows.
    index = std::clamp(index, 0, pageCount() - 1);
    return buildPage(index, m_source->rows(m_pagination.firstRow(index), m_pagination.rowsOn(index)));
}

bool ReportDocument::forEachPage(int first, int last, const std::function<bool(const ReportPage&)>& visit)
{
    first = std::clamp(first, 0, pageCount() - 1);
    last = std::clamp(last, first, pageCount() - 1);
    // One cursor, opened at the first requested page's first row, feeds each page in turn, so
    // pages are built strictly in order. If the cursor runs dry early, a page holds fewer rows
    // than planned.
    const auto cursor = m_source->cursor(m_pagination.firstRow(first));
    ReportRow row;
    for (int index = first; index <= last; ++index) {
        QList<ReportRow> rows;
        const int wanted = m_pagination.rowsOn(index);
        rows.reserve(wanted);
        while (rows.size() < wanted && cursor->next(row))
            rows << row;
        if (!visit(buildPage(index, rows)))
            return false;
    }
    return true;
}

bool ReportDocument::forEachRow(const std::function<bool(int, const ReportRow&)>& visit)
{
    const auto cursor = m_source->cursor(0);
    ReportRow row;
    for (int index = 0; cursor->next(row); ++index) {
        if (!visit(index, row))
            return false;
    }
    return true;
}

QVariant ReportDocument::cellValue(int column, int row, const ReportRow& values) const
{
    const int field = m_columnFields.at(column);
    // The row counter starts at 1 with every report: the row's place in the record set.
    return field < 0 ? QVariant(row + 1) : values.value(field);
}

QString ReportDocument::cellText(int column, int row, const ReportRow& values) const
{
    return FormatReportValue(cellValue(column, row, values), m_layout.columns.at(column).format);
}

ReportPage ReportDocument::buildPage(int index, const QList<ReportRow>& rows) const
{
    ReportPage page;
    page.index = index;
    page.pageCount = pageCount();
    page.items.reserve(20 + rows.size() * m_layout.columns.size());

    // On the first page the header is pushed down by the report header's height, in step with the
    // pagination's bodyTop.
    addPageHeader(page, index == 0 ? ReportLayout::ReportHeaderHeight : 0);

    const int firstRow = m_pagination.firstRow(index);
    // Centres the 270-twip box in the row: 360-twip rows give 45, and 285-twip rows give 7 after
    // integer division.
    const int boxOffset = (m_layout.rowHeight - BoxHeight) / 2;
    int top = m_pagination.bodyTop(index);
    // Row indexes passed on are absolute, so the row counter carries on across pages. The fifth
    // row of a page starting at row 30 is row 34 and shows 35.
    for (int r = 0; r < rows.size(); top += m_pagination.rowHeight(firstRow + r), ++r) {
        for (int c = 0; c < m_layout.columns.size(); ++c) {
            const ReportColumn& column = m_layout.columns.at(c);
            const QStringList lines = cellLines(c, firstRow + r, rows.at(r));
            // Each cell gets at least one item even when breaking yields no lines; lines.value
            // then gives an empty text. Each further line steps down by LineHeight inside the
            // taller row.
            for (int line = 0; line < std::max<qsizetype>(1, lines.size()); ++line) {
                page.items << textItem(
                    ReportBand::Detail, column.name,
                    QRect(column.box.left, top + boxOffset + line * ReportLayout::LineHeight,
                          column.box.width, BoxHeight),
                    lines.value(line), column.box.alignment, ReportFont::Detail, firstRow + r);
                // A wrapped line fits its box; a single word too long for it is narrowed, never cut.
                page.items.last().clipped = column.format == ReportFormat::Text && !column.wrap;
            }
        }
    }
    // Rows that were not delivered still take their place, so the totals never climb into the list.
    top = m_pagination.bodyTop(index) + m_pagination.rowsHeight(index);
    // Only the last page carries the grand totals. It may hold no rows, when the totals did not
    // fit below the last one.
    if (index == pageCount() - 1)
        addReportFooter(page, top);

    addPageFooter(page);
    return page;
}

void ReportDocument::addPageHeader(ReportPage& page, int top) const
{
    const auto band = ReportBand::PageHeader;
    // The header items sit at fixed offsets from top: the cafe name, a rule at 405, the title at
    // 420, the column headings at 975 and a closing rule at 1260.
    page.items << textItem(band, QStringLiteral("lblCafeName"), QRect(165, top, 5460, 375), m_cafeName,
                           Qt::AlignLeft, ReportFont::CafeName);
    page.items << ruleItem(band, top + 405, m_layout.width);
    page.items << textItem(band, QStringLiteral("lblTitle"), QRect(165, top + 420, 10260, 345), m_title,
                           Qt::AlignLeft, ReportFont::Title);
    for (const ReportColumn& column : m_layout.columns) {
        page.items << textItem(band, QString(),
                               QRect(column.headingBox.left, top + HeadingTop, column.headingBox.width, HeadingHeight),
                               column.heading, column.headingBox.alignment, ReportFont::Heading);
    }
    page.items << ruleItem(band, top + 1260, m_layout.width);
}

void ReportDocument::addPageFooter(ReportPage& page) const
{
    const auto band = ReportBand::PageFooter;
    const int top = m_pagination.pageFooterTop();
    page.items << ruleItem(band, top + 60, m_layout.width);
    // The page number is 1-based over the total page count, so the second of five pages reads 2/5.
    page.items << textItem(band, QStringLiteral("lblPage"), QRect(150, top + 90, 3000, FooterTextHeight),
                           QStringLiteral("หน้า %1/%2").arg(page.index + 1).arg(page.pageCount), Qt::AlignLeft,
                           ReportFont::PageFooter);
    page.items << textItem(band, QStringLiteral("lblPrintDate"), QRect(8820, top + 90, 1620, FooterTextHeight),
                           DateToThaiText(m_printDate), Qt::AlignRight, ReportFont::PageFooter);
}

void ReportDocument::addReportFooter(ReportPage& page, int top) const
{
    const auto band = ReportBand::ReportFooter;
    // The footer runs from a rule 120 below the last row to one 480 below it, within the
    // reportFooterHeight the pagination reserved.
    page.items << ruleItem(band, top + 120, m_layout.width);
    page.items << textItem(band, QStringLiteral("lblTotal"),
                           QRect(m_layout.totalLabelLeft, top + FooterTextTop, 1500, FooterTextHeight),
                           QStringLiteral("รวมทั้งหมด"), Qt::AlignLeft, ReportFont::Total);
    for (int i = 0; i < m_layout.totals.size(); ++i) {
        const ReportTotal& total = m_layout.totals.at(i);
        QString name;
        // A total borrows the name of the column with the same field and format, the last such
        // column if there are several. With none it stays unnamed.
        for (const ReportColumn& column : m_layout.columns) {
            if (column.field == total.field && column.format == total.format)
                name = totalName(column.name);
        }
        // Totals are taken by position: the i-th value the source gave belongs to the i-th layout
        // total.
        page.items << textItem(band, name, QRect(total.box.left, top + FooterTextTop, total.box.width, FooterTextHeight),
                               FormatReportValue(m_totals.value(i).toVariant(), total.format), total.box.alignment,
                               ReportFont::Detail);
    }
    page.items << ruleItem(band, top + 480, m_layout.width);
}
