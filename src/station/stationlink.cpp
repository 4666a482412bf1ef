/*
 * Keeps one TLS web socket to the service at the bundle's host and port. connectNow opens it.
 * onConnected checks the peer against the pinned certificate, then sends hello and a heartbeat and
 * starts the heartbeat timer. onFrame accepts only states for this station, and each one resets
 * the silence timer and the retry wait. onGone, on any drop, stops the timers, reports the link
 * down and schedules the next connectNow after a wait that doubles up to a cap. The locked flag
 * set by setLocked goes out in every heartbeat.
 */
#include "station/stationlink.h"

#include "link/stationmessages.h"
#include "link/stationprotocol.h"

#include <QLoggingCategory>
#include <QSslSocket>
#include <QUrl>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
Q_LOGGING_CATEGORY(lcLink, "brimvale.station.link")
}

StationLink::StationLink(const StationBundle& bundle, const QString& program, QObject* parent)
    : QObject(parent), m_bundle(bundle), m_program(program)
{
    m_socket.setSslConfiguration(m_bundle.clientConfiguration());
    // The socket refuses frames and messages over MaxMessageBytes.
    m_socket.setMaxAllowedIncomingFrameSize(StationProtocol::MaxMessageBytes);
    m_socket.setMaxAllowedIncomingMessageSize(StationProtocol::MaxMessageBytes);
    m_retry.setSingleShot(true);
    m_heartbeat.setInterval(StationProtocol::HeartbeatInterval);
    m_silence.setSingleShot(true);
    m_silence.setInterval(StationProtocol::SilenceLimit);

    connect(&m_retry, &QTimer::timeout, this, &StationLink::connectNow);
    connect(&m_heartbeat, &QTimer::timeout, this, [this] { send(StationMessages::heartbeat(m_locked)); });
    // A pulled cable shows no close: a service that has said nothing for this long is gone.
    connect(&m_silence, &QTimer::timeout, this, [this] {
        qCInfo(lcLink) << "the service fell silent";
        m_socket.abort();
    });
    connect(&m_socket, &QWebSocket::connected, this, &StationLink::onConnected);
    connect(&m_socket, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            onGone();
    });
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &StationLink::onFrame);
    // Only text frames belong to the protocol; a binary one drops the link.
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this, [this] { m_socket.abort(); });
    connect(&m_socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        // This PC's clock may be years off (a flat battery): the pinned service certificate's dates
        // are left to the service, which keeps the shop's time. Nothing else is let pass.
        if (m_bundle.passable(errors)) {
            qCInfo(lcLink) << "took the pinned service certificate whatever this PC's clock says";
            m_socket.ignoreSslErrors();
            return;
        }
        qCWarning(lcLink) << "refused the service:" << errors;
    });
}

StationLink::~StationLink()
{
    // The socket closing as it goes must not start the timers that are already gone.
    m_socket.disconnect(this);
}

void StationLink::start()
{
    connectNow();
}

void StationLink::setLocked(bool locked)
{
    // A heartbeat goes out at once only on a change; otherwise the timer's heartbeats carry the
    // value.
    const bool changed = locked != m_locked;
    m_locked = locked;
    if (changed)
        send(StationMessages::heartbeat(m_locked));
}

std::chrono::milliseconds StationLink::waitAfter(std::chrono::milliseconds wait,
                                                 std::chrono::milliseconds longest)
{
    // Doubles the wait but never beyond the cap: 4000 ms with a 5000 ms cap gives 5000.
    return std::min(wait * 2, longest);
}

void StationLink::setWaitsForTesting(std::chrono::milliseconds first, std::chrono::milliseconds longest)
{
    m_firstWait = first;
    m_longestWait = longest;
    m_wait = first;
}

void StationLink::connectNow()
{
    QUrl url;
    url.setScheme(u"wss"_s);
    url.setHost(m_bundle.host);
    url.setPort(m_bundle.port);
    url.setPath(u"/"_s);
    // Started before open, so an attempt that hangs is aborted after SilenceLimit like a silent
    // link, which leads to onGone and a retry.
    m_silence.start();
    m_socket.open(url);
}

void StationLink::onConnected()
{
    // Checked before anything is sent; an abort here ends in onGone and a retry.
    if (!m_bundle.pinned(peerCertificate())) {
        qCWarning(lcLink) << "refused the service: its certificate is not the one the bundle pins";
        m_socket.abort();
        return;
    }
    m_socket.sendTextMessage(QString::fromUtf8(StationMessages::hello(m_program)));
    m_socket.sendTextMessage(QString::fromUtf8(StationMessages::heartbeat(m_locked)));
    m_heartbeat.start();
    m_silence.start();
}

void StationLink::onFrame(const QString& frame)
{
    const auto state = StationMessages::readState(frame.toUtf8());
    // A frame that does not read as a state, or that names another station, aborts the link.
    if (!state || state->station != m_bundle.station) {
        qCWarning(lcLink) << "dropped the link over a frame not of the layout";
        m_socket.abort();
        return;
    }
    m_silence.start();
    // A good state resets the backoff, so the next drop waits only m_firstWait.
    m_wait = m_firstWait;
    setLinked(true);
    emit stateReceived(*state);
}

void StationLink::onGone()
{
    m_heartbeat.stop();
    m_silence.stop();
    setLinked(false);
    // A retry already pending is neither restarted nor doubled again.
    if (m_retry.isActive())
        return;
    qCInfo(lcLink) << "no link to the service; trying again in" << m_wait.count() << "ms";
    m_retry.start(m_wait);
    emit retrying(int(m_wait.count()));
    m_wait = waitAfter(m_wait, m_longestWait);
}

void StationLink::setLinked(bool linked)
{
    // Emits only on a change.
    if (linked == m_linked)
        return;
    m_linked = linked;
    emit linkedChanged(linked);
}

void StationLink::send(const QByteArray& frame)
{
    // Frames sent while the socket is not connected are dropped.
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.sendTextMessage(QString::fromUtf8(frame));
}

QSslCertificate StationLink::peerCertificate() const
{
    const QSslCertificate certificate = m_socket.sslConfiguration().peerCertificate();
    if (!certificate.isNull())
        return certificate;
    // The web socket may keep only the configuration it was given; its TLS socket has the peer's.
    const auto* tls = m_socket.findChild<QSslSocket*>();
    return tls ? tls->peerCertificate() : QSslCertificate();
}
