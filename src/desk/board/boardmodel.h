#pragma once

#include "domain/rentals.h"
#include "domain/stationboard.h"

#include <QDateTime>
#include <QHash>
#include <QStandardItemModel>

class QAbstractItemView;

// The board's rows and the state of each station on it: whether it is occupied, by whom, since when,
// for how many booked minutes, and the colour of its row (red once its time-up alert was raised).
// Whatever shows a station (its button, its charge) asks this model, never another picture of it.
class BoardModel : public QStandardItemModel
{
    Q_OBJECT
public:
    enum Column { ColStation, ColCode, ColName, ColTimeIn, ColHours, ColumnCount };
    static constexpr int ColorBlack = 0;
    static constexpr int ColorRed = 255;

    struct Station {
        bool occupied = false;
        QString custId; // as shown
        QString custName;
        QDateTime checkIn;
        int timeLock = 0;
        int color = ColorBlack;
    };

    explicit BoardModel(QObject* parent = nullptr);

    // A row for each station up to the count, of the given height, and the running rentals on them.
    void rebuild(const StationBoardData& data, const QSize& rowSize);
    // Brings the rows of the same count in line with the rentals as they stand. A row whose rental
    // is unchanged keeps its colour.
    void update(const StationBoardData& data);

    void occupy(const QString& key, const OccupiedStation& station);
    void free(const QString& key);
    // The rental on source goes to target with its cells and colour.
    void move(const QString& sourceKey, const QString& targetKey);
    // New booked minutes: the alert's red ends.
    void setTimeLock(const QString& key, int minutes);
    void setColor(const QString& key, int color);
    // The mark of the station's link before its name and the tooltip of its row (none: no mark).
    void setLinkMark(const QString& key, const QIcon& mark, const QString& toolTip);

    Station station(const QString& key) const { return m_stations.value(key); }
    bool isOccupied(const QString& key) const { return station(key).occupied; }
    int color(const QString& key) const { return station(key).color; }
    // The rental the row shows: the commands act on it only while the station still holds it.
    SeenRental seen(const QString& key) const;
    int row(const QString& key) const;
    QString keyAt(int row) const;
    QString text(const QString& key, int column) const;
    // The station of the row selected in a view of this model, or none.
    QString selectedKey(const QAbstractItemView* view) const;

signals:
    // Occupied or freed, or another rental on it.
    void stationChanged(const QString& key);
    void colorChanged(const QString& key);

private:
    void setCells(const QString& key, const QStringList& cells);

    QHash<QString, Station> m_stations;
};
