#pragma once

#include "service/stationservice.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class Connection;
class QTimer;

// Tells the counters of a server shop what the station service beside the server knows of each
// station's link: a notification on the server carrying every station the service has heard
// since it started (station, linked, locked, last heard), sent at once when a station links,
// goes, locks or unlocks, and again at every beat so that a counter started later has them within
// one beat. A counter on the same machine as the service (a shop on a file) hears the service
// itself and needs none of this.
class StationLinkPublisher : public QObject
{
    Q_OBJECT
public:
    static inline const QString Channel = QStringLiteral("brimvale_station_links");
    // Well under the server's own limit on a notification's text.
    static constexpr int MaxPayloadBytes = 2048;

    // "1;07,1,0,20261213140005;08,0,1,-": the layout's version, then one entry per station.
    static QString encode(const QList<StationLink>& links);
    // The stations of a payload; nothing at all when any part of it is not as encode() writes it
    // (anyone with a login to the database can send on the channel).
    static std::optional<QList<StationLink>> decode(const QString& payload);

    // Sends on a connection of its own to `database`, opened in the calling thread.
    StationLinkPublisher(const QString& database, std::chrono::milliseconds beat, QObject* parent = nullptr);
    ~StationLinkPublisher() override;

    // Publishes what `service` reports from now on.
    void follow(StationService* service);
    // Sends the links as known now; false when the server can't be reached (tried again at the
    // next beat).
    bool publish();

private:
    void report(const StationLink& link);

    QString m_database;
    std::unique_ptr<Connection> m_db;
    QMap<int, StationLink> m_links;
    QTimer* m_beat = nullptr;
    QTimer* m_soon = nullptr;
};
