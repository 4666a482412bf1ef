#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <chrono>
#include <list>

class QSslSocket;
class QTcpServer;
class QTimer;
class QWebSocket;
class QWebSocketServer;

// Accepts the stations' connections: TLS on a socket of its own per peer, then the WebSocket
// upgrade by a server that does not listen itself. Anyone on the shop's network may connect, so
// a peer that has not yet greeted holds a slot: at most a few per source address and a bounded
// number in all, each with one deadline for TLS, upgrade and hello together. A connection over a
// cap is closed at once, and the listening sockets never stop accepting.
class StationListener : public QObject
{
    Q_OBJECT
public:
    static constexpr int MostWaitingPerAddress = 8;
    static constexpr int MostWaiting = 128;
    static constexpr std::chrono::milliseconds Deadline{10000};

    struct Limits {
        int perAddress = MostWaitingPerAddress;
        int total = MostWaiting;
        std::chrono::milliseconds deadline = Deadline;
    };

    // The addresses to listen on for the name the stations' bundles give (a name or an address). A
    // name that resolves here only to a loopback address (Debian gives the machine's own name
    // 127.0.1.1) is this machine, which the stations reach on its network addresses: those are
    // added then. Empty when nothing resolves.
    static QList<QHostAddress> addressesOf(const QString& name);

    explicit StationListener(const QSslConfiguration& tls, QObject* parent = nullptr);
    ~StationListener() override;

    void setLimits(const Limits& limits);
    // The configuration the peers that connect from now on meet; those connected keep theirs.
    void setTls(const QSslConfiguration& tls) { m_tls = tls; }
    // Listens on every address given, all on one port (`port` 0: a free one, the same for all);
    // false with the reason in errorString() when any fails.
    bool listen(const QList<QHostAddress>& addresses, quint16 port);
    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }
    // Peers holding a slot now.
    int waiting() const { return int(m_waiting.size()); }

    // The peer of `socket` has greeted: its slot and deadline are released.
    void greeted(QWebSocket* socket);

signals:
    // A peer finished TLS (with the certificate it showed, checked against the configuration's
    // authorities, as its TLS socket had it) and the upgrade. The receiver takes the socket; its slot is held
    // until greeted() and it is aborted at the deadline (it emits disconnected then).
    void upgraded(QWebSocket* socket, const QSslCertificate& certificate);

private:
    struct Waiting;
    class Acceptor;
    void incoming(qintptr descriptor);
    void encrypted(Waiting* waiting);
    void upgradedPending();
    void release(Waiting* waiting);
    void expire(Waiting* waiting);
    Waiting* find(const QObject* socket) const;

    QSslConfiguration m_tls;
    Limits m_limits;
    QList<QTcpServer*> m_acceptors;
    QWebSocketServer* m_upgrader = nullptr;
    quint16 m_port = 0;
    QString m_error;
    std::list<Waiting*> m_waiting;
    QHash<QHostAddress, int> m_perAddress;
    int m_refused = 0;             // connections refused since the last line in the log
    QElapsedTimer m_refusalLogged; // since that line
};
