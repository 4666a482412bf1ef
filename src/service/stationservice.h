#pragma once

#include "service/enrolment.h"

#include "link/stationstate.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class ChangeNotifier;
class MinuteTurns;
class Connection;
class QTimer;
class QWebSocket;
class QSslCertificate;
class QSslConfiguration;
class StationListener;

// One station's link as the counter shows it.
struct StationLink {
    int station = 0;
    bool linked = false; // a greeted, enrolled connection is open
    QDateTime lastHeard; // the service's clock at the station's last frame; null: never heard
    bool locked = true;  // as the station last said
    friend bool operator==(const StationLink&, const StationLink&) = default;
};

// Tells each enrolled station its own state and hears from it (link/stationprotocol.h): a
// WebSocket server over TLS that serves only peers with a certificate of the shop's authority that
// is enrolled and not revoked, each as the station its certificate names. It reads the books on a
// connection of its own, opened in the thread start() is called in, and writes nothing.
//
// For the counter's board: connect to linkChanged (queued when the service runs in its own
// thread); it is emitted whenever a station links, greets, sends a heartbeat or goes. Call
// changesCommitted (a queued call from another thread) after every commit that may change a
// station; on a server database the service also hears other programs' commits itself.
class StationService : public QObject
{
    Q_OBJECT
public:
    // The protocol's limits; tests shorten them.
    struct Timing {
        std::chrono::milliseconds hello;     // from the connection to the station's hello: TLS,
                                             // upgrade and hello together
        std::chrono::milliseconds heartbeat; // the state is sent at least this often
        std::chrono::milliseconds silence;   // a station silent this long is dropped
    };
    static Timing protocolTiming();

    StationService(const QString& database, const Enrolment::ServiceIdentity& identity,
                   QObject* parent = nullptr);
    // Serves with the identity kept in `identityFolder` (Enrolment::authorityFolder): it listens
    // once there is one (the shop's first enrolment makes it) and takes up a new one (a new
    // address) while it runs, so that an enrolment never waits for a restart.
    StationService(const QString& database, const QString& identityFolder, QObject* parent = nullptr);
    ~StationService() override;

    void setTiming(const Timing& timing);
    // Opens the books and listens on `address` and `port` (by default the settings': the address the
    // stations' bundles name, or every network when the owner chose so; 0: any free port); false
    // when either fails, with the reason in the log. Without an identity yet it listens as soon as
    // one is there.
    bool start(std::optional<QHostAddress> address = std::nullopt,
               std::optional<quint16> port = std::nullopt);
    quint16 port() const;
    bool listening() const { return port() != 0; }

    StationLink link(int station) const;

public slots:
    // Something was committed that may change a station: the states are read again soon (one
    // reading for a burst of commits).
    void changesCommitted();

signals:
    void linkChanged(const StationLink& link);

private:
    struct Peer;
    void accept(QWebSocket* socket, const QSslCertificate& certificate);
    // False when the peer has sent more frames lately than a station ever does.
    bool withinRate(Peer& peer);
    void received(QWebSocket* socket, const QString& frame);
    void drop(QWebSocket* socket, const char* reason);
    void forgetPeer(QWebSocket* socket);
    void beat();
    // Reads the stations' states and sends each linked station its own when it changed (or always).
    void refresh(bool always);
    void send(Peer& peer, bool always);
    // Sends the linked stations their states as last read when the books can't be read now.
    void tellLastRead(bool always);
    bool openBooks();
    // Notes the rentals of the last reading that are gone from `states` without a payment or a
    // cancellation, and forgets those of the stations rented again.
    void noteUnsettled(const QHash<int, StationState>& states);
    bool listen();
    QSslConfiguration tls() const;
    // Takes up the identity in the folder when it is new and whole.
    void checkIdentity();
    void tellLink(int station);

    QString m_database;
    std::optional<Enrolment::ServiceIdentity> m_identity;
    QString m_identityFolder;
    std::optional<Enrolment::ServiceIdentity> m_candidate; // a new identity read once
    QTimer* m_identityCheck = nullptr;
    std::optional<QHostAddress> m_address; // as start() was given them
    std::optional<quint16> m_port;
    Timing m_timing;
    std::unique_ptr<Connection> m_db;
    ChangeNotifier* m_notifier = nullptr;
    StationListener* m_listener = nullptr;
    QTimer* m_beat = nullptr;
    MinuteTurns* m_minute = nullptr;
    QTimer* m_soon = nullptr;
    QHash<QWebSocket*, Peer*> m_peers;
    QHash<int, StationState> m_states; // the occupied stations as last read
    // Free stations whose rental ended neither paid nor cancelled, with its last figures: until
    // the station is rented again its customer is told to pay.
    QHash<int, StationState> m_unsettled;
    QDateTime m_readAt; // the service's clock at that reading
    // The good certificates' fingerprints, each with its station, as last read.
    QHash<QString, QString> m_enrolled;
    StationState m_template; // what every state carries: shop, settings
    QHash<int, StationLink> m_links;
};
