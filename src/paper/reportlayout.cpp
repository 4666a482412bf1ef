/*
 * Defines the fixed report layouts and the pagination that splits a layout's rows over pages. Each
 * layout is a list of columns, each with a heading box, a value box in twips, a field and a
 * format, plus the totals printed at the end. The pagination works in one of two modes. Either
 * every row has the layout's height and rows per page come from division, or rows have their own
 * heights from wrapped text and are placed greedily, with each page's first row recorded. Both
 * modes then decide whether the grand totals fit below the last row or need a page of their own.
 */
#include "paper/reportlayout.h"

#include <algorithm>

namespace {

constexpr Qt::Alignment Left = Qt::AlignLeft;
constexpr Qt::Alignment Centre = Qt::AlignHCenter;
constexpr Qt::Alignment Right = Qt::AlignRight;

// Builds one column. Members not passed, wrap among them, keep their defaults.
ReportColumn column(const QString& heading, ReportBox headingBox, const QString& name, const QString& field,
                    ReportBox box, ReportFormat format = ReportFormat::Text)
{
    return ReportColumn{heading, headingBox, name, field, box, format};
}

} // namespace

// Gives the order a row's values follow: column fields in column order, then total fields not yet
// present. Row-counter fields are skipped and duplicates kept once. In rep0001 StmTimeOut feeds
// two columns but appears once, giving 8 fields. In the audit log LogOne is skipped as the
// counter's field but comes back last through its total.
QStringList ReportLayout::fields() const
{
    QStringList result;
    for (const ReportColumn& c : columns) {
        if (c.format != ReportFormat::RowNumber && !result.contains(c.field))
            result << c.field;
    }
    for (const ReportTotal& t : totals) {
        if (!result.contains(t.field))
            result << t.field;
    }
    return result;
}

bool ReportLayout::wraps() const
{
    return std::any_of(columns.cbegin(), columns.cend(), [](const ReportColumn& c) { return c.wrap; });
}

ReportLayout ReportLayout::rep0001()
{
    ReportLayout layout;
    layout.name = QStringLiteral("rep0001");
    layout.width = 10650;
    layout.rowHeight = 360;
    layout.reportFooterHeight = 585;
    layout.totalLabelLeft = 5010;
    // Columns run left to right. The date column and the time-out column both read StmTimeOut,
    // each in its own format.
    layout.columns = {
        column(QStringLiteral("ลำดับ"), {135, 495, Centre}, QStringLiteral("txtRecNo"), QStringLiteral("StmTimeUse"),
               {135, 465, Centre}, ReportFormat::RowNumber),
        column(QStringLiteral("วันที่"), {675, 930, Left}, QStringLiteral("txtDate"), QStringLiteral("StmTimeOut"),
               {645, 1020, Left}, ReportFormat::Date),
        column(QStringLiteral("เครื่อง"), {1695, 555, Centre}, QStringLiteral("txtComID"), QStringLiteral("StmComID"),
               {1710, 495, Centre}),
        column(QStringLiteral("ลูกค้า"), {2310, 855, Left}, QStringLiteral("txtCust"), QStringLiteral("StmCust"),
               {2295, 2640, Left}),
        column(QStringLiteral("เวลาเข้า"), {5025, 705, Left}, QStringLiteral("txtTimeIn"), QStringLiteral("StmTimeIn"),
               {5010, 1650, Left}, ReportFormat::DateTime),
        column(QStringLiteral("เวลาออก"), {6690, 780, Centre}, QStringLiteral("txtTimeOut"), QStringLiteral("StmTimeOut"),
               {6690, 765, Centre}, ReportFormat::Time),
        column(QStringLiteral("เวลาใช้"), {7515, 630, Centre}, QStringLiteral("txtTime"), QStringLiteral("StmTime"),
               {7515, 630, Centre}),
        column(QStringLiteral("เป็นเงิน"), {8205, 720, Right}, QStringLiteral("txtAmt"), QStringLiteral("StmAmt"),
               {8190, 735, Right}, ReportFormat::Amount),
        column(QStringLiteral("ส่วนลด"), {8970, 630, Right}, QStringLiteral("txtDiscAmt"), QStringLiteral("StmDiscAmt"),
               {8955, 645, Right}, ReportFormat::AmountBlank),
        column(QStringLiteral("เป็นเงิน"), {9660, 750, Right}, QStringLiteral("txtNetAmt"), QStringLiteral("StmNetAmt"),
               {9630, 780, Right}, ReportFormat::Amount),
    };
    // Each total matches a column by field and format, so its footer item is named after that
    // column, as in txtTotalAmt.
    layout.totals = {
        {QStringLiteral("StmAmt"), {8160, 750, Right}, ReportFormat::Amount},
        {QStringLiteral("StmDiscAmt"), {8955, 630, Right}, ReportFormat::AmountBlank},
        {QStringLiteral("StmNetAmt"), {9645, 795, Right}, ReportFormat::Amount},
    };
    return layout;
}

ReportLayout ReportLayout::rep0002()
{
    ReportLayout layout;
    layout.name = QStringLiteral("rep0002");
    layout.width = 10650;
    layout.rowHeight = 360;
    layout.reportFooterHeight = 585;
    layout.totalLabelLeft = 6435;
    layout.columns = {
        column(QStringLiteral("ลำดับ"), {210, 645, Centre}, QStringLiteral("txtRecNo"), QStringLiteral("StmTimeUse"),
               {150, 690, Centre}, ReportFormat::RowNumber),
        column(QStringLiteral("วันที่"), {1065, 975, Left}, QStringLiteral("txtDate"), QStringLiteral("StmTimeOut"),
               {1035, 1005, Left}, ReportFormat::Date),
        column(QStringLiteral("เครื่อง"), {2085, 570, Centre}, QStringLiteral("txtComID"), QStringLiteral("StmComID"),
               {2070, 585, Centre}),
        column(QStringLiteral("ลูกค้า"), {2715, 855, Left}, QStringLiteral("txtCust"), QStringLiteral("StmCust"),
               {2700, 2565, Left}),
        column(QStringLiteral("เวลาเข้า"), {5625, 1005, Left}, QStringLiteral("txtTimeIn"), QStringLiteral("StmTimeIn"),
               {5625, 1845, Left}, ReportFormat::DateTime),
        column(QStringLiteral("เวลายกเลิก"), {7500, 975, Left}, QStringLiteral("txtTimeOut"),
               QStringLiteral("StmTimeOut"), {7515, 930, Left}, ReportFormat::Time),
        column(QStringLiteral("เวลาที่ใช้"), {8670, 765, Centre}, QStringLiteral("txtTime"), QStringLiteral("StmTime"),
               {8640, 795, Centre}),
        column(QStringLiteral("เป็นเงิน"), {9660, 765, Right}, QStringLiteral("txtAmt"), QStringLiteral("StmAmt"),
               {9645, 780, Right}, ReportFormat::Amount),
    };
    layout.totals = {
        {QStringLiteral("StmAmt"), {9645, 795, Right}, ReportFormat::Amount},
    };
    return layout;
}

ReportLayout ReportLayout::rep0003()
{
    ReportLayout layout;
    layout.name = QStringLiteral("rep0003");
    layout.width = 10635;
    layout.rowHeight = 285;
    layout.reportFooterHeight = 705;
    layout.totalLabelLeft = 4140;
    // Reads per-day sums and has no row-counter column. Its 285-twip rows centre the 270-twip text
    // box with a 7-twip offset.
    layout.columns = {
        column(QStringLiteral("วันที่"), {210, 1380, Left}, QStringLiteral("txtDate"), QStringLiteral("MaxOfStmTimeOut"),
               {165, 1410, Left}, ReportFormat::Date),
        column(QStringLiteral("ค่าเช่าเครื่อง"), {6000, 1290, Right}, QStringLiteral("txtAmt"),
               QStringLiteral("SumOfStmAmt"), {5820, 1425, Right}, ReportFormat::Amount),
        column(QStringLiteral("ส่วนลด"), {7485, 1290, Right}, QStringLiteral("txtDiscAmt"),
               QStringLiteral("SumOfStmDiscAmt"), {7455, 1320, Right}, ReportFormat::AmountBlank),
        column(QStringLiteral("สุทธิ"), {8940, 1485, Right}, QStringLiteral("txtNetAmt"),
               QStringLiteral("SumOfStmNetAmt"), {8910, 1500, Right}, ReportFormat::Amount),
    };
    layout.totals = {
        {QStringLiteral("SumOfStmAmt"), {5745, 1500, Right}, ReportFormat::Amount},
        {QStringLiteral("SumOfStmDiscAmt"), {7455, 1290, Right}, ReportFormat::AmountBlank},
        {QStringLiteral("SumOfStmNetAmt"), {8940, 1500, Right}, ReportFormat::Amount},
    };
    return layout;
}

// rowHeight is kept at least 1 so the divisions below are never by zero; a negative row count is
// taken as none.
ReportPagination::ReportPagination(const ReportLayout& layout, const ReportPaper& paper, int rowCount,
                                   const QList<int>& rowLines)
    : m_rowCount(std::max(0, rowCount)), m_rowHeight(std::max(1, layout.rowHeight))
{
    // body is the height left for rows once the page header and footer are taken off; the first
    // page also loses the report header.
    const int body = paper.printableHeight() - ReportLayout::PageHeaderHeight - ReportLayout::PageFooterHeight;
    m_pageFooterTop = paper.printableHeight() - ReportLayout::PageFooterHeight;
    // At least one row a page, however small the sheet, so that the rows always come to an end.
    m_rowsFirstPage = std::max(1, (body - ReportLayout::ReportHeaderHeight) / m_rowHeight);
    m_rowsOtherPages = std::max(1, body / m_rowHeight);
    // With wrapped lines, the row count comes from the list itself. Each row grows by LineHeight
    // for every line past the first, so 3 lines at 360 give 360 + 2 × LineHeight.
    if (!rowLines.isEmpty()) {
        m_rowCount = int(rowLines.size());
        m_rowHeights.reserve(rowLines.size());
        for (const int lines : rowLines)
            m_rowHeights << m_rowHeight + std::max(0, lines - 1) * ReportLayout::LineHeight;
        m_pageCount = pageCountOfLines(layout, body);
        return;
    }

    // With fixed heights, 30 rows on the first page, 35 on the others and 100 rows give rest 70.
    // That makes rowPages 1 + 104 / 35 = 3, with 35 rows on the last page. With no rows, the
    // totals go straight under the headings of page 1 if they fit.
    int rowPages = 1;
    int rowsOnLast = m_rowCount;
    if (m_rowCount > m_rowsFirstPage) {
        const int rest = m_rowCount - m_rowsFirstPage;
        rowPages = 1 + (rest + m_rowsOtherPages - 1) / m_rowsOtherPages;
        rowsOnLast = rest - (rowPages - 2) * m_rowsOtherPages;
    }
    const int lastPage = rowPages - 1;
    const int footerTop = bodyTop(lastPage) + rowsOnLast * m_rowHeight;
    // The grand totals go below the last row, or alone on a page of their own.
    m_pageCount = footerTop + layout.reportFooterHeight <= m_pageFooterTop ? rowPages : rowPages + 1;
}

// Fills rows onto a page until the next one would overflow, then starts a new page at that row and
// records it in m_pageFirst. Only the first page's room excludes the report header.
int ReportPagination::pageCountOfLines(const ReportLayout& layout, int body)
{
    m_pageFirst = {0};
    int used = 0;
    int room = body - ReportLayout::ReportHeaderHeight;
    for (int row = 0; row < m_rowCount; ++row) {
        // A row taller than a page still takes one of its own rather than none.
        if (used > 0 && used + m_rowHeights.at(row) > room) {
            m_pageFirst << row;
            used = 0;
            room = body;
        }
        used += m_rowHeights.at(row);
    }
    const int lastPage = int(m_pageFirst.size()) - 1;
    const int footerTop = bodyTop(lastPage) + used;
    // As in the fixed mode, totals that would reach the page footer get a page of their own after
    // the last page of rows.
    return footerTop + layout.reportFooterHeight <= m_pageFooterTop ? lastPage + 1 : lastPage + 2;
}

int ReportPagination::firstRow(int page) const
{
    if (page <= 0)
        return 0;
    if (!m_pageFirst.isEmpty())
        return page < m_pageFirst.size() ? m_pageFirst.at(page) : m_rowCount;
    // Computed in 64 bits and capped at the row count, so a page past the rows, such as a
    // totals-only page, starts at the end and holds none.
    const qint64 first = m_rowsFirstPage + qint64(page - 1) * m_rowsOtherPages;
    return int(std::min<qint64>(first, m_rowCount));
}

int ReportPagination::rowsOn(int page) const
{
    if (page < 0 || page >= m_pageCount)
        return 0;
    if (!m_pageFirst.isEmpty())
        return firstRow(page + 1) - firstRow(page);
    // In fixed mode this is the rows left from this page's first row, but no more than the page
    // holds.
    return std::clamp(m_rowCount - firstRow(page), 0, rowsPerPage(page));
}

int ReportPagination::pageOfRow(int row) const
{
    // upper_bound finds the first page that starts after the row, and the page before it holds the
    // row. With pages starting at 0, 25 and 52, row 30 is on page 1.
    if (!m_pageFirst.isEmpty())
        return int(std::upper_bound(m_pageFirst.cbegin(), m_pageFirst.cend(), row) - m_pageFirst.cbegin()) -
               1;
    // With 30 rows on the first page and 35 on each after it, row 64 is on page 1 and row 65 on
    // page 2.
    return row < m_rowsFirstPage ? 0 : 1 + (row - m_rowsFirstPage) / m_rowsOtherPages;
}

int ReportPagination::bodyTop(int page) const
{
    return (page == 0 ? ReportLayout::ReportHeaderHeight : 0) + ReportLayout::PageHeaderHeight;
}

int ReportPagination::rowHeight(int row) const
{
    return m_rowHeights.isEmpty() ? m_rowHeight : m_rowHeights.value(row, m_rowHeight);
}

// Sums the heights of this page's rows. buildPage places the totals from this sum, so they sit
// below every row the page should hold.
int ReportPagination::rowsHeight(int page) const
{
    if (m_rowHeights.isEmpty())
        return rowsOn(page) * m_rowHeight;
    const int first = firstRow(page);
    int height = 0;
    for (int row = first; row < first + rowsOn(page); ++row)
        height += m_rowHeights.at(row);
    return height;
}

// Wrapping is set after the column list: left-aligned text columns other than the time wrap. These
// are the operator, action, statement number, before and after columns; the counter and the
// centred machine column stay on one line.
ReportLayout ReportLayout::auditLog()
{
    ReportLayout layout;
    layout.name = QStringLiteral("repAuditLog");
    layout.width = 10650;
    layout.rowHeight = 360;
    layout.reportFooterHeight = 585;
    layout.totalLabelLeft = 150;
    layout.columns = {
        column(QStringLiteral("ลำดับ"), {150, 500, Centre}, QStringLiteral("txtRecNo"),
               QStringLiteral("LogOne"), {150, 500, Centre}, ReportFormat::RowNumber),
        // Written by the report in the Buddhist era, as every date the owner reads.
        column(QStringLiteral("เวลา"), {700, 1500, Left}, QStringLiteral("txtTime"),
               QStringLiteral("LogTime"), {700, 1500, Left}),
        column(QStringLiteral("ผู้ใช้"), {2250, 1100, Left}, QStringLiteral("txtOperator"),
               QStringLiteral("LogOperator"), {2250, 1100, Left}),
        column(QStringLiteral("รายการ"), {3400, 1700, Left}, QStringLiteral("txtAction"),
               QStringLiteral("LogAction"), {3400, 1700, Left}),
        column(QStringLiteral("เครื่อง"), {5150, 550, Centre}, QStringLiteral("txtComID"),
               QStringLiteral("LogComID"), {5150, 550, Centre}),
        column(QStringLiteral("เลขที่"), {5750, 1250, Left}, QStringLiteral("txtStmID"),
               QStringLiteral("LogStmID"), {5750, 1250, Left}),
        column(QStringLiteral("ก่อน"), {7050, 1750, Left}, QStringLiteral("txtBefore"),
               QStringLiteral("LogBefore"), {7050, 1750, Left}),
        column(QStringLiteral("หลัง"), {8850, 1750, Left}, QStringLiteral("txtAfter"),
               QStringLiteral("LogAfter"), {8850, 1750, Left}),
    };
    // The record's free texts are read whole: a cut figure would hide what was done.
    for (ReportColumn& c : layout.columns)
        c.wrap =
            c.name != QLatin1String("txtTime") && c.format == ReportFormat::Text && c.box.alignment == Left;
    // The single total reads LogOne as an Amount, while the only column reading LogOne is the row
    // counter. No column matches it, so its footer item is left unnamed.
    layout.totals = {
        {QStringLiteral("LogOne"), {1700, 800, Left}, ReportFormat::Amount},
    };
    return layout;
}
