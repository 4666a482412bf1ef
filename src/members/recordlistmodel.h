#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The rows of a report-style list: a code as the row text, then its columns, all as shown. A plain
// table of texts, so that tens of thousands of rows load quickly.
class RecordListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    RecordListModel(const QStringList& headers, const QList<Qt::Alignment>& alignments, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setRecords(QList<QStringList> rows);
    void clearRecords() { setRecords({}); }
    void appendRecord(const QStringList& cells);
    void updateRecord(int row, const QStringList& cells);
    void removeRecord(int row);

    QString text(int row, int column) const;
    // The first row whose row text is `code`, or -1.
    int findRecord(const QString& code) const;

private:
    QStringList m_headers;
    QList<Qt::Alignment> m_alignments;
    QList<QStringList> m_rows;
};
