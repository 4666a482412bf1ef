#pragma once

#include "service/stationservice.h"

#include <QMap>
#include <QObject>
#include <QPointer>

#include <chrono>

class QSqlDriver;
class QTimer;

// A counter's ear for what the station service beside the server publishes
// (StationLinkPublisher), on the shared connection: each station of every notice is reported; a
// station the service no longer names, and every station once the service has been silent longer
// than `silence`, is reported unlinked, as the service would if it could still speak.
class StationLinkListener : public QObject
{
    Q_OBJECT
public:
    explicit StationLinkListener(std::chrono::milliseconds silence, QObject* parent = nullptr);
    ~StationLinkListener() override;

    bool isListening() const;

signals:
    void reported(const StationLink& link);

private:
    void heard(const QString& payload);
    void silent();

    QPointer<QSqlDriver> m_driver;
    bool m_subscribed = false;
    QTimer* m_silence = nullptr;
    QMap<int, StationLink> m_links;
};
