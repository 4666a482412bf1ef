#pragma once

#include "domain/reportrowsource.h"
#include "paper/reportlayout.h"
#include "paper/reportpage.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

// One report ready to be shown: a layout, its rows, the two page-header captions and the print
// date. Its pages are built on demand from the rows they hold; the page count is known from the
// start, so "%P" is exact on the first page.
class ReportDocument
{
public:
    ReportDocument(ReportLayout layout, std::unique_ptr<ReportRowSource> source, QString cafeName, QString title,
                   QDate printDate, ReportPaper paper = ReportPaper());

    const ReportLayout& layout() const { return m_layout; }
    const ReportPaper& paper() const { return m_paper; }
    const ReportPagination& pagination() const { return m_pagination; }
    QString cafeName() const { return m_cafeName; }
    QString title() const { return m_title; }
    QDate printDate() const { return m_printDate; }
    int rowCount() const { return m_pagination.rowCount(); }
    int pageCount() const { return m_pagination.pageCount(); }
    const QList<Money>& totals() const { return m_totals; }
    ReportRowSource& source() { return *m_source; }

    // One page, its rows read for it alone (preview).
    ReportPage page(int index);
    // Pages first .. last in order from one pass over their rows (printing, PDF). Stops when
    // `visit` returns false; returns whether every page was visited.
    bool forEachPage(int first, int last, const std::function<bool(const ReportPage&)>& visit);
    // Every row in report order, from one pass (CSV). Stops when `visit` returns false; returns
    // whether every row was visited.
    bool forEachRow(const std::function<bool(int row, const ReportRow& values)>& visit);

    // The displayed text of a column for a row, and the column's value as stored.
    QString cellText(int column, int row, const ReportRow& values) const;
    QVariant cellValue(int column, int row, const ReportRow& values) const;

private:
    static QList<int> wrappedLines(const ReportLayout& layout, ReportRowSource& source);
    QStringList cellLines(int column, int row, const ReportRow& values) const;
    ReportPage buildPage(int index, const QList<ReportRow>& rows) const;
    void addPageHeader(ReportPage& page, int top) const;
    void addPageFooter(ReportPage& page) const;
    void addReportFooter(ReportPage& page, int top) const;

    ReportLayout m_layout;
    std::unique_ptr<ReportRowSource> m_source;
    QString m_cafeName;
    QString m_title;
    QDate m_printDate;
    ReportPaper m_paper;
    ReportPagination m_pagination;
    QList<Money> m_totals;
    QList<int> m_columnFields; // where each column's value stands in a row (-1: row counter)
};
