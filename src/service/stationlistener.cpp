#include "service/stationlistener.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <unistd.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// A waiting peer's decrypted bytes: an upgrade request is far smaller.
constexpr qint64 WaitingReadBuffer = 64 * 1024;
// Connections the system completes before they are taken (Qt's default is 50): a burst beyond it
// would leave peers that believe they are connected with nothing behind them, a good station among
// them. The system caps it at net.core.somaxconn.
constexpr int ListenBacklog = 1024;
// How often a jam is logged while connections are being refused.
constexpr std::chrono::milliseconds JamLogInterval{10000};
// After the system refused to accept (out of descriptors), the listening sockets try again this soon.
constexpr std::chrono::milliseconds AcceptAgain{1000};

// The source a slot is counted against: an IPv4 peer by its address (also when it arrives
// IPv4-mapped), an IPv6 peer by its /64, which one host commonly holds whole.
QHostAddress sourceOf(const QHostAddress& peer)
{
    bool v4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&v4);
    if (v4)
        return QHostAddress(ipv4);
    Q_IPV6ADDR bytes = peer.toIPv6Address();
    std::fill(bytes.c + 8, bytes.c + 16, quint8(0));
    return QHostAddress(bytes);
}

QByteArray peerText(const QHostAddress& address, quint16 port)
{
    return (address.toString() + u':' + QString::number(port)).toUtf8();
}

} // namespace

struct StationListener::Waiting {
    QPointer<QSslSocket> tls;
    QPointer<QWebSocket> web; // once upgraded
    QHostAddress peer;
    quint16 peerPort = 0;
    QHostAddress source;
    QSslCertificate certificate;
    QTimer* deadline = nullptr;
};

class StationListener::Acceptor : public QTcpServer
{
public:
    explicit Acceptor(StationListener* listener) : QTcpServer(listener), m_listener(listener)
    {
        // QTcpServer stops accepting when the system refuses (no descriptors left): try again soon.
        connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
            qWarning("station listener: accepting failed: %s", qPrintable(errorString()));
            QTimer::singleShot(AcceptAgain, this, [this] { resumeAccepting(); });
        });
    }

protected:
    // Taken here rather than queued: the server's own queue is what a jam used to fill.
    void incomingConnection(qintptr descriptor) override { m_listener->incoming(descriptor); }

private:
    StationListener* m_listener;
};

StationListener::StationListener(const QSslConfiguration& tls, QObject* parent) : QObject(parent), m_tls(tls)
{
    m_upgrader = new QWebSocketServer(u"brimvale-stations"_s, QWebSocketServer::NonSecureMode, this);
    // The deadline below covers the upgrade; the server's own queue is emptied at once.
    m_upgrader->setHandshakeTimeout(-1);
    m_upgrader->setMaxPendingConnections(MostWaiting);
    connect(m_upgrader, &QWebSocketServer::newConnection, this, &StationListener::upgradedPending);
    connect(m_upgrader, &QWebSocketServer::serverError, this, [this](QWebSocketProtocol::CloseCode) {
        qWarning("station listener: a peer's upgrade failed: %s", qPrintable(m_upgrader->errorString()));
    });
}

StationListener::~StationListener()
{
    while (!m_waiting.empty()) {
        Waiting* waiting = m_waiting.front();
        QSslSocket* tls = waiting->web ? nullptr : waiting->tls.data();
        release(waiting);
        delete tls;
    }
}

QList<QHostAddress> StationListener::addressesOf(const QString& name)
{
    QHostAddress literal;
    if (literal.setAddress(name))
        return {literal};
    QList<QHostAddress> addresses;
    for (const QHostAddress& address : QHostInfo::fromName(name).addresses()) {
        if (!addresses.contains(address))
            addresses.append(address);
    }
    const bool onlyLoopback = std::all_of(addresses.cbegin(), addresses.cend(),
                                          [](const QHostAddress& a) { return a.isLoopback(); });
    if (!addresses.isEmpty() && onlyLoopback &&
        name.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) == 0) {
        for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
            // A link-local IPv6 address needs its interface named, which a bundle's name can't give.
            if (!address.isLoopback() && !address.isLinkLocal() && !addresses.contains(address))
                addresses.append(address);
        }
    }
    return addresses;
}

void StationListener::setLimits(const Limits& limits)
{
    m_limits = limits;
}

bool StationListener::listen(const QList<QHostAddress>& addresses, quint16 port)
{
    m_error.clear();
    if (addresses.isEmpty()) {
        m_error = u"no address to listen on"_s;
        return false;
    }
    for (const QHostAddress& address : addresses) {
        auto* acceptor = new Acceptor(this);
        acceptor->setListenBacklogSize(ListenBacklog);
        if (!acceptor->listen(address, m_port ? m_port : port)) {
            m_error = address.toString() + u": "_s + acceptor->errorString();
            delete acceptor;
            qDeleteAll(m_acceptors);
            m_acceptors.clear();
            m_port = 0;
            return false;
        }
        m_port = acceptor->serverPort();
        m_acceptors.append(acceptor);
    }
    return true;
}

void StationListener::incoming(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor));
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    const quint16 peerPort = socket->peerPort();
    const QHostAddress source = sourceOf(peer);
    if (int(m_waiting.size()) >= m_limits.total || m_perAddress.value(source) >= m_limits.perAddress) {
        // Refused at once: a slot frees only when a waiting peer leaves or its deadline passes. The
        // log hears of a jam every little while, not of each connection.
        ++m_refused;
        if (!m_refusalLogged.isValid() || m_refusalLogged.elapsed() >= JamLogInterval.count()) {
            qWarning(
                "station listener: refused %d connection(s) over the caps, the last from %s (%d waiting)",
                m_refused, peerText(peer, peerPort).constData(), int(m_waiting.size()));
            m_refused = 0;
            m_refusalLogged.start();
        }
        socket->abort();
        delete socket;
        return;
    }

    auto* waiting = new Waiting;
    waiting->tls = socket;
    waiting->peer = peer;
    waiting->peerPort = peerPort;
    waiting->source = source;
    m_waiting.push_back(waiting);
    ++m_perAddress[source];

    waiting->deadline = new QTimer(this);
    waiting->deadline->setSingleShot(true);
    connect(waiting->deadline, &QTimer::timeout, this, [this, waiting] { expire(waiting); });
    waiting->deadline->start(m_limits.deadline);

    socket->setReadBufferSize(WaitingReadBuffer);
    socket->setSslConfiguration(m_tls);
    connect(socket, &QSslSocket::encrypted, this, [this, waiting] { encrypted(waiting); });
    connect(socket, &QSslSocket::sslErrors, this, [peer, peerPort](const QList<QSslError>& errors) {
        for (const QSslError& error : errors)
            qWarning("station listener: refused %s: %s", peerText(peer, peerPort).constData(),
                     qPrintable(error.errorString()));
    });
    // Before the upgrade the socket is this listener's; a peer that leaves frees its slot at once.
    connect(socket, &QSslSocket::disconnected, this, [this, waiting, socket] {
        if (!waiting->web) {
            release(waiting);
            socket->deleteLater();
        }
    });
    socket->startServerEncryption();
}

void StationListener::encrypted(Waiting* waiting)
{
    waiting->certificate = waiting->tls->peerCertificate();
    // From here the upgrader deletes the socket when the peer leaves.
    connect(waiting->tls, &QObject::destroyed, this, [this, waiting] {
        if (!waiting->web)
            release(waiting);
    });
    m_upgrader->handleConnection(waiting->tls);
}

void StationListener::upgradedPending()
{
    while (QWebSocket* socket = m_upgrader->nextPendingConnection()) {
        const auto found = std::find_if(m_waiting.cbegin(), m_waiting.cend(), [socket](const Waiting* w) {
            return !w->web && w->peer == socket->peerAddress() && w->peerPort == socket->peerPort();
        });
        if (found == m_waiting.cend()) {
            // Its deadline passed while the upgrade was on its way.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Waiting* waiting = *found;
        waiting->web = socket;
        connect(socket, &QWebSocket::disconnected, this, [this, waiting] { release(waiting); });
        connect(socket, &QObject::destroyed, this, [this, waiting] { release(waiting); });
        emit upgraded(socket, waiting->certificate);
    }
}

void StationListener::greeted(QWebSocket* socket)
{
    const auto found = std::find_if(m_waiting.cbegin(), m_waiting.cend(),
                                    [socket](const Waiting* w) { return w->web == socket; });
    if (found != m_waiting.cend())
        release(*found);
}

void StationListener::expire(Waiting* waiting)
{
    // During a jam (connections being refused) only peers that got as far as the upgrade are named:
    // the rest would fill the log at the caps' pace.
    const bool jammed = m_refusalLogged.isValid() && m_refusalLogged.elapsed() < JamLogInterval.count();
    if (!jammed || waiting->web)
        qWarning("station listener: dropped %s: not greeted within %lld ms",
                 peerText(waiting->peer, waiting->peerPort).constData(),
                 static_cast<long long>(m_limits.deadline.count()));
    QWebSocket* web = waiting->web;
    QSslSocket* tls = waiting->web ? nullptr : waiting->tls.data();
    release(waiting);
    // The upgraded socket's owner hears `disconnected` and lets it go.
    if (web)
        web->abort();
    if (tls) {
        tls->abort();
        tls->deleteLater();
    }
}

void StationListener::release(Waiting* waiting)
{
    const auto found = std::find(m_waiting.begin(), m_waiting.end(), waiting);
    if (found == m_waiting.end())
        return;
    m_waiting.erase(found);
    if (--m_perAddress[waiting->source] <= 0)
        m_perAddress.remove(waiting->source);
    if (waiting->tls)
        waiting->tls->disconnect(this);
    if (waiting->web)
        waiting->web->disconnect(this);
    // Not deleted here: this may run inside its own timeout.
    waiting->deadline->stop();
    waiting->deadline->deleteLater();
    delete waiting;
}
