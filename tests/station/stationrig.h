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
    // `pin`, when given, is written as the service certificate's fingerprint the station takes.
    QString bundle(const QString& key, const QString& certificate, const QString& authority,
                   const QString& pin = {});
    QString goodBundle()
    {
        return bundle(QStringLiteral("com07"), QStringLiteral("com07"), QStringLiteral("shop"));
    }

    // A good bundle that pins the service's certificate, as enrolment writes it.
    QString pinnedBundle()
    {
        return bundle(QStringLiteral("com07"), QStringLiteral("com07"), QStringLiteral("shop"), servicePin());
    }
    // The SHA-256 fingerprint (hex) of the service's certificate, or of the named one.
    QString servicePin(const QString& certificate = QStringLiteral("service")) const;
    // The folder the keys and certificates are in.
    QString keysFolder() const { return m_dir.path(); }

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
    // Every locked flag the heartbeats said since the last forgetLocked(), in order.
    QList<bool> lockedSaid() const { return m_lockedSaid; }
    void forgetLocked()
    {
        m_locked.reset();
        m_lockedSaid.clear();
    }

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
    QList<bool> m_lockedSaid;
    QProcess m_x;
    int m_bundles = 0;
};
