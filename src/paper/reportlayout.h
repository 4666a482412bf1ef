#pragma once

#include "paper/reportformat.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

// A banded report layout. Every position and size is in twips (1/1440 inch), measured from the
// left edge of the printable area and from the top of the band.

struct ReportBox
{
    int left = 0;
    int width = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// One column: its heading in the page header and its box in the detail band (the group footer of
// the income summary).
struct ReportColumn
{
    QString heading;
    ReportBox headingBox;
    QString name;  // the box's name; also the column it shows, except for the row counter
    QString field; // the column of the rows the box is bound to
    ReportBox box;
    ReportFormat format = ReportFormat::Text;
    // A long text goes on over more lines, the row growing to hold them, instead of being cut.
    bool wrap = false;
};

// A grand total in the report footer: the sum of one column over all rows.
struct ReportTotal
{
    QString field;
    ReportBox box;
    ReportFormat format = ReportFormat::Amount;
};

struct ReportLayout
{
    // Bands the three layouts share.
    static constexpr int ReportHeaderHeight = 30;
    static constexpr int PageHeaderHeight = 1290;
    static constexpr int PageFooterHeight = 450;
    // Each further line of a wrapped row adds one text box's height to the row.
    static constexpr int LineHeight = 270;

    QString name;
    int width = 0;
    // The band printed once per row: the detail band, or the per-day group footer of the income
    // summary (whose group header and detail band are empty and take no room).
    int rowHeight = 0;
    int reportFooterHeight = 0;
    int totalLabelLeft = 0;
    QList<ReportColumn> columns;
    QList<ReportTotal> totals;

    // The columns a row must carry, in the order the report's row source delivers them.
    QStringList fields() const;
    int fieldIndex(const QString& field) const { return int(fields().indexOf(field)); }
    bool wraps() const;

    static ReportLayout rep0001(); // completed rentals
    static ReportLayout rep0002(); // cancelled rentals
    static ReportLayout rep0003(); // income summary, one line per day
    static ReportLayout auditLog(); // the record of what was done, with the count of its rows
};

// The sheet the reports are laid out on: A4 portrait. The margins are ours to choose; the layouts
// are 10,650 twips wide and sit centred across the sheet.
struct ReportPaper
{
    int width = 11906;
    int height = 16838;
    int leftMargin = 628;
    int topMargin = 567;
    int bottomMargin = 567;

    int printableHeight() const { return height - topMargin - bottomMargin; }
};

// Where the rows fall: fixed band heights make this arithmetic, so the page count is known before
// any row is read or any page painted. A layout that wraps gives the lines of every row instead,
// and its pages are counted from them: a row is never split across two pages.
class ReportPagination
{
public:
    ReportPagination(const ReportLayout& layout, const ReportPaper& paper, int rowCount,
                     const QList<int>& rowLines = {});

    int rowCount() const { return m_rowCount; }
    int pageCount() const { return m_pageCount; }
    int rowsPerPage(int page) const { return page == 0 ? m_rowsFirstPage : m_rowsOtherPages; }
    // The first row on a page and how many rows it holds (0 on a page of the report footer alone).
    int firstRow(int page) const;
    int rowsOn(int page) const;
    // The page that holds a row.
    int pageOfRow(int row) const;
    // The top of the first row band on a page, within the printable area.
    int bodyTop(int page) const;
    // The top of the page footer, within the printable area.
    int pageFooterTop() const { return m_pageFooterTop; }
    // The height of a row's band, and of all the rows on a page.
    int rowHeight(int row) const;
    int rowsHeight(int page) const;

private:
    int pageCountOfLines(const ReportLayout& layout, int body);

    int m_rowCount = 0;
    int m_rowHeight = 0;
    int m_rowsFirstPage = 0;
    int m_rowsOtherPages = 0;
    int m_pageCount = 1;
    int m_pageFooterTop = 0;
    QList<int> m_rowHeights; // wrapped rows only
    QList<int> m_pageFirst;  // wrapped rows only: the first row of each page of rows
};
