/*
 * Turns the per-station links reported by a followed StationService into one versioned text and
 * sends it through pg_notify on a connection of its own. decode() accepts only what encode()
 * writes and rejects the whole payload on any deviation. report() keeps the latest link per
 * station and arms a 50 ms single-shot timer only when linked or locked changes. The beat timer
 * republishes the whole map regardless. publish() opens its connection lazily and drops it after a
 * database error, so the next call opens it again.
 */
#include "service/stationlinkpublisher.h"

#include "base/stations.h"
#include "store/connection.h"
#include "store/databaseerror.h"
#include "store/engine.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimer>

namespace {
const QString Version = QStringLiteral("1");
const QString MomentFormat = QStringLiteral("yyyyMMddHHmmss");
const QLatin1Char EntrySeparator(';');
const QLatin1Char FieldSeparator(',');
} // namespace

QString StationLinkPublisher::encode(const QList<StationLink>& links)
{
    QStringList parts{Version};
    for (const StationLink& link : links) {
        // Station 7, linked, unlocked, last heard at 14:00:05 on 13 Dec 2026 gives
        // "07,1,0,20261213140005"; an invalid lastHeard is written "-".
        parts << Stations::number(link.station) + FieldSeparator + QLatin1Char(link.linked ? '1' : '0') +
                     FieldSeparator + QLatin1Char(link.locked ? '1' : '0') + FieldSeparator +
                     (link.lastHeard.isValid() ? link.lastHeard.toString(MomentFormat) : QStringLiteral("-"));
    }
    return parts.join(EntrySeparator);
}

std::optional<QList<StationLink>> StationLinkPublisher::decode(const QString& payload)
{
    // Rejected before splitting or matching anything.
    if (payload.size() > MaxPayloadBytes)
        return std::nullopt;
    const QStringList parts = payload.split(EntrySeparator);
    // An empty payload splits to one empty part and fails the version check; "1" alone decodes to
    // an empty list.
    if (parts.first() != Version || parts.size() - 1 > Stations::MaxCount)
        return std::nullopt;
    static const QRegularExpression entry(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{2}),([01]),([01]),([0-9]{14}|-)")));
    QList<StationLink> links;
    QSet<int> seen;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QRegularExpressionMatch match = entry.match(parts[i]);
        if (!match.hasMatch())
            return std::nullopt;
        StationLink link;
        link.station = match.captured(1).toInt();
        // A repeated station rejects everything: "1;07,1,0,-;07,0,0,-" decodes to nothing.
        if (link.station < 1 || link.station > Stations::MaxCount || seen.contains(link.station))
            return std::nullopt;
        seen.insert(link.station);
        link.linked = match.captured(2) == QLatin1String("1");
        link.locked = match.captured(3) == QLatin1String("1");
        if (match.captured(4) != QLatin1String("-")) {
            // Fourteen digits can still be no real moment (month 13), which rejects the payload.
            link.lastHeard = QDateTime::fromString(match.captured(4), MomentFormat);
            if (!link.lastHeard.isValid())
                return std::nullopt;
        }
        links << link;
    }
    return links;
}

StationLinkPublisher::StationLinkPublisher(const QString& database, std::chrono::milliseconds beat,
                                           QObject* parent)
    : QObject(parent), m_database(database)
{
    m_beat = new QTimer(this);
    connect(m_beat, &QTimer::timeout, this, &StationLinkPublisher::publish);
    m_beat->start(beat);
    // One notification for a burst of changes.
    m_soon = new QTimer(this);
    m_soon->setSingleShot(true);
    m_soon->setInterval(50);
    connect(m_soon, &QTimer::timeout, this, &StationLinkPublisher::publish);
}

StationLinkPublisher::~StationLinkPublisher() = default;

void StationLinkPublisher::follow(StationService* service)
{
    connect(service, &StationService::linkChanged, this, &StationLinkPublisher::report);
}

void StationLinkPublisher::report(const StationLink& link)
{
    if (link.station < 1 || link.station > Stations::MaxCount)
        return;
    const auto known = m_links.constFind(link.station);
    // Only a new station or a change of linked or locked counts as news.
    const bool news = known == m_links.cend() || known->linked != link.linked || known->locked != link.locked;
    m_links.insert(link.station, link);
    // A heartbeat that changes only the last-heard time waits for the beat.
    if (news && !m_soon->isActive())
        m_soon->start();
}

bool StationLinkPublisher::publish()
{
    try {
        if (!m_db)
            m_db = OpenConnection(m_database,
                                  QStringLiteral("brimvale-station-links-%1").arg(quintptr(this), 0, 16));
        // On other engines nothing is sent and the call still counts as success.
        if (m_db->engine() != Engine::PostgreSQL)
            return true;
        m_db->selectValue(QStringLiteral("Select pg_notify(?, ?)"), {Channel, encode(m_links.values())});
        return true;
    } catch (const DatabaseError& error) {
        qWarning("station service: can't publish the stations' links: %s", qPrintable(error.message()));
        // The next beat or burst opens a fresh connection.
        m_db.reset();
        return false;
    }
}
