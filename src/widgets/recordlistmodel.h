#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// The rows of a report-style list: a code as the row text, then its columns, all as shown. Rows are
// either given whole, or read as they are shown from a source that knows every row's key, so that a
// list of hundreds of thousands of rows opens as fast as a short one; a list may also grow at its
// end as the view reaches it.
class RecordListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // A list read as it is shown: the keys of its rows in list order, the cells of the rows of some
    // keys (a key it does not return shows empty cells), and the key of the row of a code.
    struct Source {
        QList<qint64> keys;
        std::function<QHash<qint64, QStringList>(const QList<qint64>&)> cells;
        std::function<std::optional<qint64>(const QString&)> keyOf;
    };

    RecordListModel(const QStringList& headers, const QList<Qt::Alignment>& alignments,
                    QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The rows given whole; `more`, when given, adds the next rows at the end each time the view
    // reaches it, until it returns none.
    void setRecords(QList<QStringList> rows, std::function<QList<QStringList>()> more = {});
    void setSource(Source source);
    void clearRecords() { setRecords({}); }
    void appendRecord(const QStringList& cells);
    void updateRecord(int row, const QStringList& cells);
    void removeRecord(int row);

    QString text(int row, int column) const;
    // The first row whose row text is `code`, or -1.
    int findRecord(const QString& code) const;

private:
    // A row: its key in the source, or the place of its cells given by the window. Nothing more
    // per row, so that a list of hundreds of thousands of keys is laid out in no time.
    struct Entry {
        qint64 key = -1;
        int given = -1; // index in m_given, or -1: the cells are read from the source by key
    };

    const QStringList& cells(int row) const;
    void load(int row) const;

    QStringList m_headers;
    QList<Qt::Alignment> m_alignments;
    QList<Entry> m_entries;
    QList<QStringList> m_given;
    mutable QHash<qint64, QStringList> m_read; // the cells read so far, by key
    std::function<QHash<qint64, QStringList>(const QList<qint64>&)> m_cells;
    std::function<std::optional<qint64>(const QString&)> m_keyOf;
    std::function<QList<QStringList>()> m_more;
};
