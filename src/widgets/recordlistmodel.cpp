/*
 * Rows live in m_entries, and each either points into m_given, which holds cells handed in whole,
 * or carries a key whose cells are read from the source and kept in m_read. setRecords and
 * setSource each reset the whole model. fetchMore, appendRecord and updateRecord add given cells.
 * data, text and findRecord all reach cells through cells(), which on a miss has load() read a
 * window of rows around the one asked for. load is const and writes only the mutable m_read.
 */
#include "widgets/recordlistmodel.h"

namespace {

// Rows read at once around a row the view asks for: a screen and some.
constexpr int ReadBefore = 16;
constexpr int ReadAfter = 64;

} // namespace

RecordListModel::RecordListModel(const QStringList& headers, const QList<Qt::Alignment>& alignments,
                                 QObject* parent)
    : QAbstractTableModel(parent), m_headers(headers), m_alignments(alignments)
{
}

int RecordListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    // A column past the alignments list gets no alignment role. Each alignment that is given is
    // also centred vertically.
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

bool RecordListModel::canFetchMore(const QModelIndex& parent) const
{
    // This is true only while a `more` function is held. fetchMore drops it once it returns no
    // rows, so the view stops asking.
    return !parent.isValid() && bool(m_more);
}

void RecordListModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_more)
        return;
    const QList<QStringList> rows = m_more();
    if (rows.isEmpty()) {
        // Clearing the function ends further fetching; canFetchMore is false from here on.
        m_more = {};
        return;
    }
    const int first = int(m_entries.size());
    // For example, 100 rows plus 20 fetched ones are inserted as rows 100 to 119.
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    for (const QStringList& cells : rows) {
        // Fetched rows are given whole, and their cells go at the end of m_given.
        m_entries.append({-1, int(m_given.size())});
        m_given.append(cells);
    }
    endInsertRows();
}

void RecordListModel::setRecords(QList<QStringList> rows, std::function<QList<QStringList>()> more)
{
    beginResetModel();
    m_entries.clear();
    m_entries.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        m_entries.append({-1, i});
    // Entry i points at given index i, which holds because m_given is replaced by the same list in
    // the same order.
    m_given = std::move(rows);
    // Cells read for an earlier source would otherwise show under a matching key of a new list.
    m_read.clear();
    m_cells = {};
    m_keyOf = {};
    m_more = std::move(more);
    endResetModel();
}

void RecordListModel::setSource(Source source)
{
    beginResetModel();
    // The entries are sized once and then filled in place, so even hundreds of thousands of keys
    // need no growing.
    m_entries.resize(source.keys.size());
    Entry* entry = m_entries.data();
    for (const qint64 key : std::as_const(source.keys))
        *entry++ = {key, -1};
    // All source rows start unread, so m_read is emptied and the new source's cells are read as
    // rows are shown.
    m_given.clear();
    m_read.clear();
    m_cells = std::move(source.cells);
    m_keyOf = std::move(source.keyOf);
    m_more = {};
    endResetModel();
}

void RecordListModel::appendRecord(const QStringList& cells)
{
    const int row = int(m_entries.size());
    beginInsertRows(QModelIndex(), row, row);
    m_entries.append({-1, int(m_given.size())});
    m_given.append(cells);
    endInsertRows();
}

void RecordListModel::updateRecord(int row, const QStringList& cells)
{
    if (row < 0 || row >= m_entries.size())
        return;
    Entry& entry = m_entries[row];
    // A source row that is updated gets its own slot in m_given. From then on it shows those
    // cells, and findRecord compares against them instead of its key.
    if (entry.given < 0) {
        entry.given = int(m_given.size());
        m_given.append(cells);
    } else {
        m_given[entry.given] = cells;
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void RecordListModel::removeRecord(int row)
{
    if (row < 0 || row >= m_entries.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_entries.removeAt(row);
    endRemoveRows();
}

QString RecordListModel::text(int row, int column) const
{
    if (row < 0 || row >= m_entries.size())
        return {};
    const QStringList& rowCells = cells(row);
    return column >= 0 && column < rowCells.size() ? rowCells.at(column) : QString();
}

int RecordListModel::findRecord(const QString& code) const
{
    // With no keyOf, each row's first cell is compared in order, which reads the cells of source
    // rows one window at a time.
    if (!m_keyOf) {
        for (int row = 0; row < m_entries.size(); ++row) {
            if (text(row, 0) == code)
                return row;
        }
        return -1;
    }
    // Rows the window gave show what it gave; the others are found by the key of the code.
    const std::optional<qint64> key = m_keyOf(code);
    for (int row = 0; row < m_entries.size(); ++row) {
        const Entry& entry = m_entries.at(row);
        // When keyOf finds no key for the code, no source-read row matches; only given rows can.
        if (entry.given >= 0 ? m_given.at(entry.given).value(0) == code : key && entry.key == *key)
            return row;
    }
    return -1;
}

const QStringList& RecordListModel::cells(int row) const
{
    const Entry& entry = m_entries.at(row);
    if (entry.given >= 0)
        return m_given.at(entry.given);
    // load always reads the asked row's own key, since that row lies in its window and is unread.
    // The second lookup therefore finds it.
    auto found = m_read.constFind(entry.key);
    if (found == m_read.cend()) {
        load(row);
        found = m_read.constFind(entry.key);
    }
    return *found;
}

void RecordListModel::load(int row) const
{
    // For example, row 100 of 1000 reads rows 84 to 164, while row 5 reads rows 0 to 69.
    const int first = std::max(0, row - ReadBefore);
    const int last = std::min(int(m_entries.size()) - 1, row + ReadAfter);
    QList<qint64> keys;
    for (int i = first; i <= last; ++i) {
        const Entry& entry = m_entries.at(i);
        if (entry.given < 0 && !m_read.contains(entry.key))
            keys << entry.key;
    }
    // Without a cells function, every row read from the source shows empty cells.
    const QHash<qint64, QStringList> cells = m_cells ? m_cells(keys) : QHash<qint64, QStringList>();
    // A key the source did not return shows empty cells.
    for (const qint64 key : std::as_const(keys))
        m_read.insert(key, cells.value(key));
}
