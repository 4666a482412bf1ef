/*
 * Keeps one board row per station and, in m_stations, a Station record of each station's state
 * beside the row's cells. Every item of a row carries the station key in Qt::UserRole. Rows are
 * found by scanning those keys, and a missing key gives row -1, which the writers treat as "do
 * nothing". occupy, free and move update the record and the cells and then emit stationChanged.
 * setColor paints every cell of the row and emits colorChanged. Empty cells hold a single blank
 * rather than an empty string.
 */
#include "desk/board/boardmodel.h"

#include "base/formatting.h"
#include "base/stations.h"
#include "store/dbvalues.h"

#include <QAbstractItemView>

namespace {

const QString Blank = QStringLiteral(" ");

// For example, ColorRed (255) gives QColor(255, 0, 0), and 0xff0000 would give blue.
QColor toColor(int color)
{
    // The colour value keeps red in its low byte, as the board's colours are given.
    return QColor(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff);
}

// Zero or a negative number of minutes shows the blank, the same as a free row.
QString hoursText(int timeLock)
{
    return timeLock > 0 ? MinutesToTimeText(timeLock) : Blank;
}

} // namespace

BoardModel::BoardModel(QObject* parent) : QStandardItemModel(0, ColumnCount, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("เครื่อง"), QStringLiteral("รหัส"), QStringLiteral("ชื่อ-สกุล"),
                               QStringLiteral("เวลาเข้า"), QStringLiteral("ชม.")});
    for (int column : {int(ColCode), int(ColTimeIn), int(ColHours)})
        horizontalHeaderItem(column)->setTextAlignment(Qt::AlignCenter);
}

void BoardModel::rebuild(const StationBoardData& data, const QSize& rowSize)
{
    // Rows and records are both cleared before rebuilding. setColor then creates each station's
    // record as free and black. Rentals whose key has no row, such as a code beyond the station
    // count, are skipped.
    removeRows(0, rowCount());
    m_stations.clear();
    for (int i = 1; i <= data.stationCount; ++i) {
        const QString key = Stations::key(i);
        QList<QStandardItem*> row;
        for (int column = 0; column < ColumnCount; ++column) {
            auto* item = new QStandardItem(column == ColStation ? Stations::boardText(i) : Blank);
            item->setData(key, Qt::UserRole);
            if (column == ColStation)
                item->setData(rowSize, Qt::SizeHintRole);
            if (column == ColCode || column == ColTimeIn || column == ColHours)
                item->setTextAlignment(Qt::AlignCenter);
            row.append(item);
        }
        appendRow(row);
        setColor(key, ColorBlack);
    }
    for (const OccupiedStation& station : data.occupied) {
        const QString key = QStringLiteral("COM") + station.comId;
        if (row(key) >= 0)
            occupy(key, station);
    }
}

void BoardModel::update(const StationBoardData& data)
{
    // Rows with no rental are freed only when they were occupied, so idle rows send no signals. A
    // rental counts as the same when the trimmed code shown on the row and the check-in, compared
    // at database precision through toDbMoment, both match.
    QHash<QString, const OccupiedStation*> occupied;
    for (const OccupiedStation& station : data.occupied)
        occupied.insert(QStringLiteral("COM") + station.comId, &station);
    for (int row = 0; row < rowCount(); ++row) {
        const QString key = keyAt(row);
        const OccupiedStation* station = occupied.value(key);
        if (!station) {
            if (isOccupied(key))
                free(key);
            continue;
        }
        const Station shown = this->station(key);
        const bool sameRental = shown.occupied && shown.custId.trimmed() == station->custId &&
                                toDbMoment(shown.checkIn) == toDbMoment(station->checkIn);
        // The same rental keeps its colour unless its booked time changed (extra time given elsewhere).
        if (!sameRental || text(key, ColHours) != hoursText(station->timeLock))
            occupy(key, *station);
    }
}

void BoardModel::occupy(const QString& key, const OccupiedStation& station)
{
    // operator[] creates the record even when the key has no row. In that case setCells and
    // setColor change nothing, but stationChanged is still emitted.
    Station& shown = m_stations[key];
    shown.occupied = true;
    shown.custId = station.custId;
    shown.custName = station.custName;
    shown.checkIn = station.checkIn;
    shown.timeLock = station.timeLock;
    // The four texts fill the code, name, check-in and hours columns in order.
    setCells(key, {station.custId, station.custName, ThaiDateTimeText(station.checkIn),
                   hoursText(station.timeLock)});
    setColor(key, station.overdue ? ColorRed : ColorBlack);
    emit stationChanged(key);
}

void BoardModel::free(const QString& key)
{
    m_stations.insert(key, Station{});
    setCells(key, {Blank, Blank, Blank, Blank});
    setColor(key, ColorBlack);
    emit stationChanged(key);
}

void BoardModel::move(const QString& sourceKey, const QString& targetKey)
{
    // The name is taken from the row's cell, trimmed, rather than from the record. The cells and
    // colour are copied before free blanks the source row, so the order of these steps matters.
    // stationChanged is emitted for the source inside free, then for the target.
    Station moved = station(sourceKey);
    moved.custName = text(sourceKey, ColName).trimmed();
    m_stations.insert(targetKey, moved);
    if (row(sourceKey) >= 0 && row(targetKey) >= 0) {
        QStringList cells;
        for (int column = ColCode; column < ColumnCount; ++column)
            cells << text(sourceKey, column);
        setCells(targetKey, cells);
        setColor(targetKey, moved.color);
    }
    free(sourceKey);
    emit stationChanged(targetKey);
}

void BoardModel::setTimeLock(const QString& key, int minutes)
{
    const int row = this->row(key);
    if (row < 0)
        return;
    // Only the hours cell and the record change. The row goes back to black.
    m_stations[key].timeLock = minutes;
    item(row, ColHours)->setText(MinutesToTimeText(minutes));
    setColor(key, ColorBlack);
}

void BoardModel::setColor(const QString& key, int color)
{
    const int row = this->row(key);
    if (row < 0)
        return;
    m_stations[key].color = color;
    const QBrush brush(toColor(color));
    for (int column = 0; column < ColumnCount; ++column)
        item(row, column)->setForeground(brush);
    emit colorChanged(key);
}

void BoardModel::setLinkMark(const QString& key, const QIcon& mark, const QString& toolTip)
{
    const int row = this->row(key);
    if (row < 0)
        return;
    // A null icon removes the decoration instead of storing an empty icon.
    item(row, ColStation)->setData(mark.isNull() ? QVariant() : QVariant(mark), Qt::DecorationRole);
    for (int column = 0; column < ColumnCount; ++column)
        item(row, column)->setToolTip(toolTip);
}

SeenRental BoardModel::seen(const QString& key) const
{
    const Station shown = station(key);
    // A free station gives an empty SeenRental. The code is trimmed, the same way update compares
    // it.
    return shown.occupied ? SeenRental{shown.custId.trimmed(), shown.checkIn} : SeenRental{};
}

int BoardModel::row(const QString& key) const
{
    // A linear scan over every row, returning -1 when no row carries the key.
    for (int row = 0; row < rowCount(); ++row) {
        if (keyAt(row) == key)
            return row;
    }
    return -1;
}

QString BoardModel::keyAt(int row) const
{
    // `row` must be a valid row: the station item is read without a check.
    return item(row, ColStation)->data(Qt::UserRole).toString();
}

QString BoardModel::text(const QString& key, int column) const
{
    const int row = this->row(key);
    return row < 0 ? QString() : item(row, column)->text();
}

void BoardModel::setCells(const QString& key, const QStringList& cells)
{
    const int row = this->row(key);
    if (row < 0)
        return;
    // Text i goes to column i + 1, and texts past the hours column are dropped. An empty text is
    // stored as the blank: {"", "A"} puts " " in the code column and "A" in the name column.
    for (int i = 0; i < cells.size() && i + 1 < ColumnCount; ++i)
        item(row, i + 1)->setText(cells.at(i).isEmpty() ? Blank : cells.at(i));
}

QString BoardModel::selectedKey(const QAbstractItemView* view) const
{
    const QModelIndex current = view->currentIndex();
    // There must be a current index and its row must also be selected. A current row that has been
    // deselected gives no key.
    if (!current.isValid() || !view->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return {};
    return keyAt(current.row());
}
