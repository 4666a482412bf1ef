#pragma once

#include "link/stationstate.h"

#include <QList>
#include <QObject>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QWebSocketServer>

#include <memory>
#include <optional>

class QWebSocket;

// The test's side of a station: the shop's keys and certificates made with the openssl command, a
// station service of its own on the loopback address that sends the states a test scripts and
// records what the station says, and an X server of its own.
class StationRig : public QObject
{
    Q_OBJECT

public:
    StationRig();
    ~StationRig() override;

    // Makes the authorities "shop" and "other", "com07" and "com08" of the shop, "foreign07" of the
    // other authority, and the service's certificate for 127.0.0.1.
    bool makeKeys();
    // A bundle of station 7 in a new folder from the named files ("com07", "com08", "shop" ...),
    // pointing at the service.
    QString bundle(const QString& key, const QString& certificate, const QString& authority);
    QString goodBundle()
    {
        return bundle(QStringLiteral("com07"), QStringLiteral("com07"), QStringLiteral("shop"));
    }

    // The service: listens on the same port each time it is started.
    bool startService();
    void stopService();
    // Forgets the last state and what the stations said; the service listens again if it stopped.
    bool reset();
    // Sends the state to every linked station now, and to each that links later unless withheld.
    void send(const StationState& state);
    void setWithheld(bool withheld) { m_withheld = withheld; }
    // A mute service keeps its connections open and sends nothing at all, as one hung or behind a
    // pulled cable would; made to speak again it sends the last state to every linked station.
    void setMute(bool mute);
    int hellos() const { return m_hellos; }
    int linkedStations() const { return int(m_sockets.size()); }
    // What the last heartbeat said; nothing before the first.
    std::optional<bool> locked() const { return m_locked; }
    void forgetLocked() { m_locked.reset(); }

    // States as the service writes them, by the test's clock.
    static StationState freeState();
    static StationState inUse(int bookedMinutes, qint64 secondsAgo,
                              StationState::AtEnd atEnd = StationState::AtEnd::Lock);

    // An X server of the test's own; the display name (":5") or empty when it did not start.
    QString startX();
    // The station's program on that display with its bundle, with `environment` ("NAME=value") added.
    static std::unique_ptr<QProcess> startProgram(const QString& program, const QString& display,
                                                  const QString& bundle, const QStringList& environment = {});

private:
    void onConnection();

    QTemporaryDir m_dir;
    QWebSocketServer m_server;
    quint16 m_port = 0;
    QList<QWebSocket*> m_sockets;
    std::optional<StationState> m_state;
    bool m_withheld = false;
    bool m_mute = false;
    int m_hellos = 0;
    std::optional<bool> m_locked;
    QProcess m_x;
    int m_bundles = 0;
};
