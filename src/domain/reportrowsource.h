#pragma once

#include "base/money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

class Connection;

// The values of one report row, in the order of the fields the source was asked for.
using ReportRow = QVariantList;

// Reads rows one after the other from a starting row.
class ReportRowCursor
{
public:
    virtual ~ReportRowCursor() = default;
    // Fills `row` and returns true, or returns false after the last row.
    virtual bool next(ReportRow& row) = 0;
};

// Where a report's rows come from. The count and the grand totals are known up front; the rows
// themselves are read only when a page needs them.
class ReportRowSource
{
public:
    virtual ~ReportRowSource() = default;
    virtual int rowCount() const = 0;
    // The sums of the total fields, in the order the source was given them.
    virtual QList<Money> totals() const = 0;
    // Rows first .. first + count - 1 (fewer at the end).
    virtual QList<ReportRow> rows(int first, int count) = 0;
    virtual std::unique_ptr<ReportRowCursor> cursor(int first) = 0;
};

// Rows held in memory: the day lines of the income summary, and fixtures.
class MemoryRowSource final : public ReportRowSource
{
public:
    // `totalIndexes` are the positions in each row of the values to sum.
    MemoryRowSource(QList<ReportRow> rows, const QList<int>& totalIndexes);

    int rowCount() const override { return int(m_rows.size()); }
    QList<Money> totals() const override { return m_totals; }
    QList<ReportRow> rows(int first, int count) override;
    std::unique_ptr<ReportRowCursor> cursor(int first) override;

private:
    QList<ReportRow> m_rows;
    QList<Money> m_totals;
};

// The statements of a listing, each with its date-code range bound as parameters.
struct ListingStatements
{
    QString rows;    // every column, in report order (a unique order: paging relies on it)
    QString keys;    // the table's rowid alone, in the same order
    QString byKeys;  // RowKey (that rowid) and every column of the rows whose rowid is in "(%1)"
    QString summary; // Count(*) followed by the sums of the total fields
    QVariantList values;
};

// Rows of a listing read from the database a page at a time. Opening it costs one aggregate
// query; the first page comes from a LIMIT query; any other page makes the source read the list
// of row keys once (in report order, as rowids: millions of them) and then fetch each page by key.
// A cursor streams the rows from one statement on a file; on a server it reads them by key a
// batch at a time.
class ListingRowSource final : public ReportRowSource
{
public:
    ListingRowSource(Connection& db, ListingStatements statements, QStringList fields);

    int rowCount() const override { return m_rowCount; }
    QList<Money> totals() const override { return m_totals; }
    QList<ReportRow> rows(int first, int count) override;
    std::unique_ptr<ReportRowCursor> cursor(int first) override;

    // Whether the key list has been read (tests; the first page must not need it).
    bool keysLoaded() const { return m_keysLoaded; }

private:
    void loadKeys();

    Connection& m_db;
    ListingStatements m_statements;
    QStringList m_fields;
    int m_rowCount = 0;
    QList<Money> m_totals;
    bool m_keysLoaded = false;
    QList<qint64> m_keys;
};
