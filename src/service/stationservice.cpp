#include "service/stationservice.h"

#include "service/stationauthority.h"
#include "service/stationlistener.h"

#include "base/clock.h"
#include "base/formatting.h"
#include "base/minuteturns.h"
#include "base/stations.h"
#include "domain/stationboard.h"
#include "domain/stationcharges.h"
#include "domain/stationenrolments.h"
#include "domain/stationlinksettings.h"
#include "link/stationmessages.h"
#include "link/stationprotocol.h"
#include "store/changenotifier.h"
#include "store/connection.h"
#include "store/databaseerror.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QSet>
#include <QSslConfiguration>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

static_assert(StationLinkSettings::DefaultPort == StationProtocol::DefaultPort);

namespace {

constexpr int LongestMinutes = 7 * 24 * 60 * 4; // what a state may carry
// A station sends a hello and a heartbeat every few seconds: many more frames than this within
// the window is a peer wasting the service's time, and is dropped.
constexpr int MostFramesPerSecond = 20;
constexpr std::chrono::milliseconds FrameWindow{2000};
constexpr int MostFramesPerWindow = MostFramesPerSecond * int(FrameWindow.count() / 1000);
// How often the identity's folder is looked at: an enrolment made while the service runs is
// taken up within two looks.
constexpr std::chrono::milliseconds IdentityCheck{400};

// The peer's address for the log: never its certificate or anything it sent.
QByteArray peerText(const QWebSocket* socket, int station)
{
    const QString where = socket->peerAddress().toString() + u':' + QString::number(socket->peerPort());
    return (station ? Stations::boardText(station) + u" at "_s + where : where).toUtf8();
}

StationState withoutClock(StationState state)
{
    state.now = QDateTime();
    return state;
}

} // namespace

struct StationService::Peer {
    QWebSocket* socket = nullptr;
    int station = 0;
    QString fingerprint;
    bool greeted = false;
    QElapsedTimer heard;
    QElapsedTimer window; // since the first frame of the current window
    int frames = 0;       // frames within it
    std::optional<StationState> sent;
};

StationService::Timing StationService::protocolTiming()
{
    return {StationProtocol::HelloTimeout, StationProtocol::HeartbeatInterval, StationProtocol::SilenceLimit};
}

StationService::StationService(const QString& database, const Enrolment::ServiceIdentity& identity,
                               QObject* parent)
    : StationService(database, QString(), parent)
{
    m_identity = identity;
}

StationService::StationService(const QString& database, const QString& identityFolder, QObject* parent)
    : QObject(parent), m_database(database), m_identityFolder(identityFolder), m_timing(protocolTiming())
{
    if (!m_identityFolder.isEmpty()) {
        m_identity = Enrolment::loadServiceIdentity(m_identityFolder);
        m_identityCheck = new QTimer(this);
        m_identityCheck->setInterval(IdentityCheck);
        connect(m_identityCheck, &QTimer::timeout, this, &StationService::checkIdentity);
    }
    m_beat = new QTimer(this);
    connect(m_beat, &QTimer::timeout, this, &StationService::beat);
    // The charge and the minutes used change as the clock's minute turns.
    m_minute = new MinuteTurns(this);
    connect(m_minute, &MinuteTurns::turned, this, [this] { refresh(false); });
    m_soon = new QTimer(this);
    m_soon->setSingleShot(true);
    m_soon->setInterval(0);
    connect(m_soon, &QTimer::timeout, this, [this] { refresh(false); });
}

StationService::~StationService()
{
    const auto peers = m_peers;
    for (auto it = peers.cbegin(); it != peers.cend(); ++it) {
        it.key()->disconnect(this);
        it.key()->abort();
        delete it.value();
    }
    m_peers.clear();
    delete m_notifier;
    m_db.reset();
}

void StationService::setTiming(const Timing& timing)
{
    m_timing = timing;
    if (m_listener)
        m_listener->setLimits(
            {StationListener::MostWaitingPerAddress, StationListener::MostWaiting, m_timing.hello});
    if (m_beat->isActive())
        m_beat->start(m_timing.heartbeat);
}

bool StationService::openBooks()
{
    try {
        m_db = OpenConnection(m_database, u"brimvale-stations-%1"_s.arg(quintptr(this), 0, 16));
        // Another program's commits reach the service from the server; its own counter's from
        // changesCommitted.
        m_notifier = new ChangeNotifier(m_db->database(), this);
        connect(m_notifier, &ChangeNotifier::changed, this, &StationService::changesCommitted);
        return true;
    } catch (const DatabaseError& error) {
        qWarning("station service: can't open the books: %s", qPrintable(error.message()));
        m_db.reset();
        return false;
    }
}

bool StationService::start(std::optional<QHostAddress> address, std::optional<quint16> port)
{
    if (!openBooks())
        return false;
    m_address = address;
    m_port = port;
    if (m_identityCheck)
        m_identityCheck->start();
    if (m_identity && !listen())
        return false;
    m_beat->start(m_timing.heartbeat);
    refresh(true);
    m_minute->start();
    return true;
}

QSslConfiguration StationService::tls() const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setLocalCertificate(m_identity->certificate);
    tls.setPrivateKey(m_identity->key);
    // Only the shop's own authority vouches for a station, and every station must show one.
    tls.setCaCertificates({m_identity->authority});
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return tls;
}

bool StationService::listen()
{
    std::optional<quint16> port = m_port;
    QList<QHostAddress> addresses;
    if (m_address)
        addresses = {*m_address};
    if (!port || !m_address) {
        if (!m_db && !openBooks())
            return false;
        try {
            const StationLinkSettings settings = LoadStationLinkSettings(*m_db);
            if (!port)
                port = settings.port;
            if (!m_address) {
                const QString name =
                    settings.address.isEmpty() ? QHostInfo::localHostName() : settings.address;
                addresses = settings.everyNetwork ? QList<QHostAddress>{QHostAddress::Any}
                                                  : StationListener::addressesOf(name);
                if (addresses.isEmpty()) {
                    qWarning("station service: %s does not resolve to an address of this machine",
                             qPrintable(name));
                    return false;
                }
            }
        } catch (const DatabaseError& error) {
            qWarning("station service: can't read its settings: %s", qPrintable(error.message()));
            return false;
        }
    }
    m_listener = new StationListener(tls(), this);
    setTiming(m_timing);
    connect(m_listener, &StationListener::upgraded, this, &StationService::accept);
    if (!m_listener->listen(addresses, *port)) {
        qWarning("station service: can't listen on port %d: %s", int(*port),
                 qPrintable(m_listener->errorString()));
        delete m_listener;
        m_listener = nullptr;
        return false;
    }
    return true;
}

void StationService::checkIdentity()
{
    const auto same = [](const Enrolment::ServiceIdentity& a, const Enrolment::ServiceIdentity& b) {
        return a.certificate == b.certificate && a.authority == b.authority && a.key == b.key;
    };
    const auto found = Enrolment::loadServiceIdentity(m_identityFolder);
    if (!found || (m_identity && same(*found, *m_identity))) {
        m_candidate.reset();
        return;
    }
    // An enrolment writes the key and the certificate one after the other: a pair is taken up only
    // once two looks in a row find it unchanged.
    if (!m_candidate || !same(*found, *m_candidate)) {
        m_candidate = found;
        return;
    }
    m_candidate.reset();
    m_identity = found;
    qInfo("station service: took up the identity in %s", qPrintable(m_identityFolder));
    // Stations linked already keep their connections; new ones meet the new certificate.
    if (m_listener)
        m_listener->setTls(tls());
    else
        listen();
}

quint16 StationService::port() const
{
    return m_listener ? m_listener->port() : 0;
}

StationLink StationService::link(int station) const
{
    StationLink link = m_links.value(station);
    link.station = station;
    return link;
}

void StationService::changesCommitted()
{
    if (!m_soon->isActive())
        m_soon->start();
}

void StationService::accept(QWebSocket* socket, const QSslCertificate& certificate)
{
    socket->setParent(this);
    socket->setMaxAllowedIncomingFrameSize(StationProtocol::MaxMessageBytes);
    socket->setMaxAllowedIncomingMessageSize(StationProtocol::MaxMessageBytes);
    socket->setReadBufferSize(StationProtocol::MaxMessageBytes * 4);
    auto* peer = new Peer;
    peer->socket = socket;
    peer->heard.start();
    m_peers.insert(socket, peer);
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket->closeCode() != QWebSocketProtocol::CloseCodeNormal)
            qWarning("station service: %s closed (%d)", peerText(socket, 0).constData(),
                     int(socket->closeCode()));
        forgetPeer(socket);
        socket->deleteLater();
    });
    // Counted by frame, the unit a flood costs the service; a message is checked whole below.
    const auto counted = [this, socket] {
        Peer* counting = m_peers.value(socket);
        if (counting && !withinRate(*counting))
            drop(socket, "too many frames");
    };
    connect(socket, &QWebSocket::textFrameReceived, this, counted);
    connect(socket, &QWebSocket::binaryFrameReceived, this, counted);
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, socket](const QByteArray&) { drop(socket, "a binary frame"); });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& frame) { received(socket, frame); });

    const QStringList names = certificate.subjectInfo(QSslCertificate::CommonName);
    const int station = names.size() == 1 ? StationProtocol::stationOfCommonName(names.first()) : 0;
    if (certificate.isNull() || station == 0) {
        drop(socket, "no station certificate");
        return;
    }
    // TLS has checked the chain already; a peer that got past it some other way still needs the
    // shop's signature on a certificate valid now.
    if (!StationAuthority::vouches(m_identity->authority, certificate, QDateTime::currentDateTimeUtc())) {
        drop(socket, "a certificate the shop's authority does not vouch for now");
        return;
    }
    peer->station = station;
    peer->fingerprint = StationAuthority::fingerprint(certificate);
    // While the books can't be read, a certificate good at the last reading lets its station back
    // in: a rental whose station can't link ends at its grace.
    QString enrolledAs = m_enrolled.value(peer->fingerprint);
    try {
        if (m_db || openBooks())
            enrolledAs = StationEnrolments::stationOf(*m_db, peer->fingerprint);
    } catch (const DatabaseError& error) {
        qWarning("station service: can't read the enrolments: %s", qPrintable(error.message()));
    }
    if (enrolledAs != Stations::number(station)) {
        drop(socket, "a certificate not enrolled or revoked");
        return;
    }
}

bool StationService::withinRate(Peer& peer)
{
    if (!peer.window.isValid() || peer.window.elapsed() >= FrameWindow.count()) {
        peer.window.start();
        peer.frames = 0;
    }
    return ++peer.frames <= MostFramesPerWindow;
}

void StationService::received(QWebSocket* socket, const QString& frame)
{
    Peer* peer = m_peers.value(socket);
    if (!peer)
        return;
    const QByteArray bytes = frame.toUtf8();
    const auto report =
        bytes.size() <= StationProtocol::MaxMessageBytes ? StationMessages::readReport(bytes) : std::nullopt;
    if (!report) {
        drop(socket, "a malformed frame");
        return;
    }
    if (peer->station == 0) {
        drop(socket, "a frame before its certificate was checked");
        return;
    }
    if (!peer->greeted && report->kind != StationMessages::StationReport::Kind::Hello) {
        drop(socket, "no hello first");
        return;
    }
    peer->heard.start();
    StationLink& link = m_links[peer->station];
    link.station = peer->station;
    link.lastHeard = Clock::now();
    if (report->kind == StationMessages::StationReport::Kind::Hello) {
        if (!peer->greeted) {
            peer->greeted = true;
            m_listener->greeted(socket);
            // A station that reconnects leaves its old connection behind: only the newest speaks for it.
            const auto peers = m_peers;
            for (auto it = peers.cbegin(); it != peers.cend(); ++it) {
                if (it.value() != peer && it.value()->station == peer->station)
                    drop(it.key(), "replaced by the station's new connection");
            }
            link.linked = true;
            send(*peer, true);
        }
    } else {
        link.locked = report->locked;
    }
    tellLink(peer->station);
}

void StationService::drop(QWebSocket* socket, const char* reason)
{
    const Peer* peer = m_peers.value(socket);
    qWarning("station service: dropped %s: %s", peerText(socket, peer ? peer->station : 0).constData(),
             reason);
    forgetPeer(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void StationService::forgetPeer(QWebSocket* socket)
{
    Peer* peer = m_peers.take(socket);
    if (!peer)
        return;
    const int station = peer->greeted ? peer->station : 0;
    delete peer;
    if (station == 0)
        return;
    const bool stillLinked = std::any_of(m_peers.cbegin(), m_peers.cend(), [station](const Peer* other) {
        return other->greeted && other->station == station;
    });
    if (!stillLinked) {
        m_links[station].linked = false;
        tellLink(station);
    }
}

void StationService::tellLink(int station)
{
    emit linkChanged(link(station));
}

void StationService::beat()
{
    const auto peers = m_peers;
    for (auto it = peers.cbegin(); it != peers.cend(); ++it) {
        if (it.value()->heard.elapsed() > m_timing.silence.count())
            drop(it.key(), "silent too long");
    }
    refresh(true);
}

void StationService::refresh(bool always)
{
    if (!m_db && !openBooks()) {
        tellLastRead(always);
        return;
    }
    QHash<QString, QString> enrolled;
    try {
        const QDateTime now = Clock::now();
        const StationLinkSettings settings = LoadStationLinkSettings(*m_db);
        // Kept only when all of it is read: it is what the stations hear while the books can't be.
        StationState common;
        common.shop = ReadShopName(*m_db).left(StationProtocol::MaxTextChars);
        common.atEnd = settings.atEnd == StationLinkSettings::AtEnd::Warn ? StationState::AtEnd::Warn
                                                                          : StationState::AtEnd::Lock;
        common.graceMinutes = settings.graceMinutes;
        const StationBoardData board = ReadStationBoard(*m_db, ReadStationCount(*m_db), now);
        QHash<QString, StationCharge> charges;
        for (const StationCharge& charge : ChargesSoFar(*m_db, now))
            charges.insert(charge.comId, charge);
        QHash<int, StationState> states;
        for (const OccupiedStation& occupied : board.occupied) {
            const int station = occupied.comId.toInt();
            StationState state = common;
            state.station = station;
            state.checkIn = occupied.checkIn;
            state.bookedMinutes = std::clamp(occupied.timeLock, 0, LongestMinutes);
            const StationCharge charge = charges.value(occupied.comId);
            state.minutesUsed = int(std::clamp<qint64>(charge.minutes, 0, LongestMinutes));
            state.charge = charge.charge;
            state.use = occupied.timeLock > 0 && charge.minutes >= occupied.timeLock
                            ? StationState::Use::TimeUp
                            : StationState::Use::InUse;
            states.insert(station, state);
        }
        for (const StationEnrolment& enrolment : StationEnrolments::list(*m_db)) {
            if (enrolment.revoked.isNull())
                enrolled.insert(enrolment.fingerprint, enrolment.comId);
        }
        noteUnsettled(states);
        m_template = common;
        m_enrolled = enrolled;
        m_states = states;
        m_readAt = now;
    } catch (const DatabaseError& error) {
        // The books are opened afresh at the next beat; the stations keep what they were told.
        qWarning("station service: can't read the stations: %s", qPrintable(error.message()));
        delete m_notifier;
        m_notifier = nullptr;
        m_db.reset();
        tellLastRead(always);
        return;
    }
    const auto peers = m_peers;
    for (auto it = peers.cbegin(); it != peers.cend(); ++it) {
        if (!it.value()->greeted)
            continue;
        if (!enrolled.contains(it.value()->fingerprint))
            drop(it.key(), "its certificate was revoked");
        else
            send(*it.value(), always);
    }
}

void StationService::noteUnsettled(const QHash<int, StationState>& states)
{
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it) {
        if (states.contains(it.key()))
            continue;
        // Moved: the same rental runs on at a station that did not have it before.
        const bool moved = std::any_of(states.cbegin(), states.cend(), [&](const StationState& state) {
            return state.checkIn == it->checkIn && m_states.value(state.station).checkIn != it->checkIn;
        });
        if (!moved && !RentalSettled(*m_db, Stations::number(it.key()), it->checkIn)) {
            StationState ended = *it;
            ended.unsettled = true;
            m_unsettled.insert(it.key(), ended);
        }
    }
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        m_unsettled.remove(it.key());
}

void StationService::tellLastRead(bool always)
{
    // A station that hears nothing for a while takes the service for gone, and a rental without a
    // link ends at its grace: while the books can't be read the stations keep hearing what was
    // last read, its minutes moved on by the clock as a station moves them itself.
    const QDateTime now = Clock::now();
    for (StationState& state : m_states) {
        const qint64 turned = MinutesElapsed(state.checkIn, now) - MinutesElapsed(state.checkIn, m_readAt);
        state.minutesUsed = int(std::clamp<qint64>(state.minutesUsed + turned, 0, LongestMinutes));
    }
    m_readAt = now;
    const auto peers = m_peers;
    for (auto it = peers.cbegin(); it != peers.cend(); ++it) {
        if (it.value()->greeted)
            send(*it.value(), always);
    }
}

void StationService::send(Peer& peer, bool always)
{
    StationState state = m_states.value(peer.station, m_template);
    if (const auto ended = m_unsettled.constFind(peer.station);
        !state.occupied() && ended != m_unsettled.cend()) {
        state.unsettled = true;
        state.minutesUsed = ended->minutesUsed;
        state.charge = ended->charge;
    }
    state.station = peer.station;
    if (!always && peer.sent && withoutClock(state) == *peer.sent)
        return;
    peer.sent = withoutClock(state);
    // To the millisecond: the station counts its minute turns on from it.
    state.now = Clock::preciseNow();
    peer.socket->sendTextMessage(QString::fromUtf8(StationMessages::state(state)));
}
