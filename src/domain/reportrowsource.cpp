#include "domain/reportrowsource.h"

#include "store/connection.h"
#include "store/databaseerror.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

class MemoryCursor final : public ReportRowCursor
{
public:
    MemoryCursor(const QList<ReportRow>& rows, int first) : m_rows(rows), m_next(std::max(0, first)) {}
    bool next(ReportRow& row) override
    {
        if (m_next >= m_rows.size())
            return false;
        row = m_rows.at(m_next++);
        return true;
    }

private:
    const QList<ReportRow>& m_rows;
    qsizetype m_next;
};

// Where each wanted field stands in a query's columns.
QList<int> columnIndexes(const QSqlQuery& query, const QStringList& fields)
{
    const QSqlRecord record = query.record();
    QList<int> indexes;
    for (const QString& field : fields) {
        const int index = record.indexOf(field);
        if (index < 0)
            throw DatabaseError(QStringLiteral("ไม่พบคอลัมน์ %1 ในรายงาน").arg(field));
        indexes << index;
    }
    return indexes;
}

ReportRow readRow(const QSqlQuery& query, const QList<int>& indexes)
{
    ReportRow row;
    row.reserve(indexes.size());
    for (int index : indexes)
        row << query.value(index);
    return row;
}

class QueryCursor final : public ReportRowCursor
{
public:
    QueryCursor(QSqlQuery query, const QStringList& fields)
        : m_query(std::move(query)), m_indexes(columnIndexes(m_query, fields))
    {
    }
    bool next(ReportRow& row) override
    {
        if (!m_query.next())
            return false;
        row = readRow(m_query, m_indexes);
        return true;
    }

private:
    QSqlQuery m_query;
    QList<int> m_indexes;
};

// The rows of a source a batch at a time, each batch's statement done with before its rows are
// handed on.
class BatchCursor final : public ReportRowCursor
{
public:
    BatchCursor(ReportRowSource& source, int first) : m_source(source), m_next(first) {}
    bool next(ReportRow& row) override
    {
        if (m_taken == m_batch.size()) {
            m_batch = m_source.rows(m_next, Batch);
            m_next += int(m_batch.size());
            m_taken = 0;
            if (m_batch.isEmpty())
                return false;
        }
        row = m_batch.at(m_taken++);
        return true;
    }

private:
    static constexpr int Batch = 1000;
    ReportRowSource& m_source;
    int m_next;
    QList<ReportRow> m_batch;
    qsizetype m_taken = 0;
};

} // namespace

MemoryRowSource::MemoryRowSource(QList<ReportRow> rows, const QList<int>& totalIndexes) : m_rows(std::move(rows))
{
    for (int index : totalIndexes) {
        Money sum;
        for (const ReportRow& row : m_rows)
            sum += Money::fromVariant(row.value(index));
        m_totals << sum;
    }
}

QList<ReportRow> MemoryRowSource::rows(int first, int count)
{
    first = std::clamp(first, 0, rowCount());
    return m_rows.mid(first, std::clamp(count, 0, rowCount() - first));
}

std::unique_ptr<ReportRowCursor> MemoryRowSource::cursor(int first)
{
    return std::make_unique<MemoryCursor>(m_rows, first);
}

ListingRowSource::ListingRowSource(Connection& db, ListingStatements statements, QStringList fields)
    : m_db(db), m_statements(std::move(statements)), m_fields(std::move(fields))
{
    QSqlQuery summary = db.openRecordset(m_statements.summary, m_statements.values);
    if (summary.next()) {
        m_rowCount = summary.value(0).toInt();
        for (int i = 1; i < summary.record().count(); ++i)
            m_totals << Money::fromVariant(summary.value(i));
    }
}

QList<ReportRow> ListingRowSource::rows(int first, int count)
{
    first = std::clamp(first, 0, m_rowCount);
    count = std::clamp(count, 0, m_rowCount - first);
    QList<ReportRow> result;
    if (count == 0)
        return result;
    result.reserve(count);

    if (first == 0 && !m_keysLoaded) {
        // The first page alone: the database keeps only the top rows while sorting.
        QVariantList values = m_statements.values;
        values << count;
        QSqlQuery query = m_db.openRecordset(m_statements.rows + QStringLiteral(" Limit ?"), values);
        const QList<int> indexes = columnIndexes(query, m_fields);
        while (query.next())
            result << readRow(query, indexes);
        return result;
    }

    loadKeys();
    const QList<qint64> keys = m_keys.mid(first, count);
    QStringList marks;
    QVariantList values;
    for (const qint64 key : keys) {
        marks << QStringLiteral("?");
        values << key;
    }
    QSqlQuery query = m_db.openRecordset(m_statements.byKeys.arg(marks.join(QLatin1Char(','))), values);
    const QList<int> indexes = columnIndexes(query, m_fields);
    const int keyIndex = query.record().indexOf(QStringLiteral("RowKey"));
    QHash<qint64, ReportRow> byKey;
    byKey.reserve(keys.size());
    while (query.next())
        byKey.insert(query.value(keyIndex).toLongLong(), readRow(query, indexes));
    // A row deleted since the keys were read leaves its place empty rather than shifting the page.
    for (const qint64 key : keys)
        result << byKey.value(key, ReportRow(m_fields.size()));
    return result;
}

std::unique_ptr<ReportRowCursor> ListingRowSource::cursor(int first)
{
    // A server's connection takes one statement at a time: one left open while the rows are
    // printed or saved would lose the rest of its rows to the next statement the counter runs
    // meanwhile (the progress window lets the board refresh). By key, every batch comes from the
    // same list of rows as the pages shown.
    if (!m_db.dialect().isOneFile()) {
        loadKeys();
        return std::make_unique<BatchCursor>(*this, first);
    }
    QVariantList values = m_statements.values;
    values << std::max(0, first);
    return std::make_unique<QueryCursor>(
        m_db.openRecordset(m_statements.rows + m_db.dialect().offsetOnly(), values), m_fields);
}

void ListingRowSource::loadKeys()
{
    if (m_keysLoaded)
        return;
    QSqlQuery query = m_db.openRecordset(m_statements.keys, m_statements.values);
    m_keys.reserve(m_rowCount);
    while (query.next())
        m_keys << query.value(0).toLongLong();
    m_keysLoaded = true;
}
