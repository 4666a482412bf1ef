/*
 * Serves a flat table of texts to a list view. Each row is a QStringList, and the column count
 * follows the headers, so a row with fewer cells shows the missing ones as empty. setRecords
 * replaces all rows with a model reset. The append, update and remove methods each announce a
 * change to one row only.
 */
#include "members/recordlistmodel.h"

RecordListModel::RecordListModel(const QStringList& headers, const QList<Qt::Alignment>& alignments,
                                 QObject* parent)
    : QAbstractTableModel(parent), m_headers(headers), m_alignments(alignments)
{
}

int RecordListModel::rowCount(const QModelIndex& parent) const
{
    // In a flat table a valid parent means a child request, and children have no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const
{
    // Columns past a row's cells are handled by text(), which returns an empty string.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    // A column without an alignment entry falls back to the view's default.
    if (role == Qt::TextAlignmentRole && index.column() < m_alignments.size())
        return QVariant::fromValue(m_alignments.at(index.column()) | Qt::AlignVCenter);
    return {};
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_headers.at(section);
    if (role == Qt::TextAlignmentRole && section < m_alignments.size())
        return QVariant::fromValue(m_alignments.at(section) | Qt::AlignVCenter);
    return {};
}

void RecordListModel::setRecords(QList<QStringList> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void RecordListModel::appendRecord(const QStringList& cells)
{
    const int row = int(m_rows.size());
    // The new row's number is the current size, so the record goes at the end, bracketed by the
    // begin and end calls.
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(cells);
    endInsertRows();
}

void RecordListModel::updateRecord(int row, const QStringList& cells)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row] = cells;
    // Reports the whole row as changed, from column 0 through the last header column.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void RecordListModel::removeRecord(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

QString RecordListModel::text(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const QStringList& cells = m_rows.at(row);
    return column >= 0 && column < cells.size() ? cells.at(column) : QString();
}

int RecordListModel::findRecord(const QString& code) const
{
    // Linear scan with a case-sensitive comparison; when codes repeat, the first one found wins.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (text(row, 0) == code)
            return row;
    }
    return -1;
}
