/*
 * Subscribes the shared PostgreSQL connection to the publisher's channel, decodes each notice into
 * per-station links and re-emits them through reported(). Only the constructor subscribes: on
 * another engine, with no driver or when subscribing fails, m_driver stays null, so isListening()
 * is false and the silence timer never starts. Each valid notice restarts that timer. silent()
 * runs after a full interval without one, and a ServerLink restore subscribes again on the kept
 * driver.
 */
#include "service/stationlinklistener.h"

#include "service/stationlinkpublisher.h"
#include "store/database.h"
#include "store/engine.h"
#include "store/serverlink.h"

#include <QSqlDriver>
#include <QTimer>

StationLinkListener::StationLinkListener(std::chrono::milliseconds silence, QObject* parent) : QObject(parent)
{
    m_silence = new QTimer(this);
    m_silence->setSingleShot(true);
    m_silence->setInterval(silence);
    connect(m_silence, &QTimer::timeout, this, &StationLinkListener::silent);

    const QSqlDatabase db = SharedConnection();
    QSqlDriver* driver = db.driver();
    if (EngineOf(db) != Engine::PostgreSQL || !driver)
        return;
    // Another ear on the same connection (a test's second counter) shares its subscription.
    if (!driver->subscribedToNotifications().contains(StationLinkPublisher::Channel)) {
        if (!driver->subscribeToNotification(StationLinkPublisher::Channel))
            return;
        // Set only when this listener made the subscription, so the destructor leaves one that
        // another listener on the connection made.
        m_subscribed = true;
    }
    m_driver = driver;
    connect(driver, &QSqlDriver::notification, this,
            [this](const QString& name, QSqlDriver::NotificationSource, const QVariant& payload) {
                if (name == StationLinkPublisher::Channel)
                    heard(payload.toString());
            });
    // A new session after an outage listens afresh.
    connect(ServerLink::instance(), &ServerLink::restored, this, [this] {
        if (m_driver && IsDatabaseOpen())
            m_driver->subscribeToNotification(StationLinkPublisher::Channel);
    });
    m_silence->start();
}

StationLinkListener::~StationLinkListener()
{
    if (m_driver && m_subscribed)
        m_driver->unsubscribeFromNotification(StationLinkPublisher::Channel);
}

bool StationLinkListener::isListening() const
{
    return !m_driver.isNull();
}

void StationLinkListener::heard(const QString& payload)
{
    const std::optional<QList<StationLink>> links = StationLinkPublisher::decode(payload);
    if (!links) {
        qWarning("station links: ignored a notice not in our layout (%d characters)", int(payload.size()));
        return;
    }
    // Restarted only after decoding succeeds, so a malformed notice does not count as the service
    // speaking.
    m_silence->start();
    QMap<int, StationLink> now;
    for (const StationLink& link : *links)
        now.insert(link.station, link);
    // A service started again has not heard its stations yet.
    for (auto it = m_links.cbegin(); it != m_links.cend(); ++it) {
        // If m_links held stations 3 and 5, both linked, and the notice names only 5, then 3 is
        // kept and reported with linked false; an unnamed station already unlinked is dropped.
        if (!now.contains(it.key()) && it->linked) {
            StationLink gone = *it;
            gone.linked = false;
            now.insert(it.key(), gone);
        }
    }
    m_links = now;
    // Every station is emitted on each notice, changed or not.
    for (const StationLink& link : std::as_const(m_links))
        emit reported(link);
}

void StationLinkListener::silent()
{
    for (StationLink& link : m_links) {
        // Already-unlinked stations are skipped, so silence reports each station once until a
        // notice links it again.
        if (!link.linked)
            continue;
        link.linked = false;
        emit reported(link);
    }
}
