/*
 * Keeps the last reported link of each station, plus when it lost its link and when it became
 * linked without its lock. Reports arrive from either kind of service through report. Nothing
 * reaches the board until a watch call starts following. From then on, changed fires for enrolled
 * stations only: when a report arrives and when the enrolled set changes. The readers all go
 * through link, so a station that is not enrolled, or is asked about before watching starts, reads
 * as unknown.
 */
#include "desk/board/stationlinks.h"

#include "base/clock.h"
#include "base/formatting.h"
#include "base/stations.h"

StationLinks::StationLinks(QObject* parent) : QObject(parent) {}

void StationLinks::watch(StationService* service)
{
    // Queued when the service has a thread of its own.
    connect(service, &StationService::linkChanged, this, &StationLinks::report);
    startWatching();
}

void StationLinks::watch(StationLinkListener* listener)
{
    connect(listener, &StationLinkListener::reported, this, &StationLinks::report);
    startWatching();
}

void StationLinks::startWatching()
{
    // m_since marks when following began. Stations with no recorded change fall back to it as
    // their start time.
    m_watching = true;
    m_since = Clock::now();
    // Walks the station numbers in order, so rows that read as unknown until now get refreshed. An
    // enrolled number outside 1..MaxCount gets no signal here.
    for (int station = 1; station <= Stations::MaxCount; ++station) {
        if (m_enrolled.contains(station))
            emit changed(station);
    }
}

void StationLinks::setEnrolled(const QSet<int>& stations)
{
    const QSet<int> before = std::exchange(m_enrolled, stations);
    if (!m_watching)
        return;
    // Only stations that joined or left get a signal. For example, before {1,2} and now {2,3}
    // signals 1 and 3.
    for (int station : (before - stations) + (stations - before))
        emit changed(station);
}

void StationLinks::report(const StationLink& link)
{
    const StationLink before = m_links.value(link.station);
    // The unlinked clock starts only on a linked-to-unlinked change. A station whose previous
    // entry was not linked gets no time here, so unlinkedSince falls back to m_since.
    if (before.linked && !link.linked)
        m_unlinkedSince.insert(link.station, Clock::now());
    // The unlocked clock starts on entering the linked-without-lock state and keeps its time
    // across later reports in that state. Any other state drops it.
    const bool unlocked = link.linked && !link.locked;
    if (!unlocked)
        m_unlockedSince.remove(link.station);
    else if (!(before.linked && !before.locked))
        m_unlockedSince.insert(link.station, Clock::now());
    m_links.insert(link.station, link);
    if (m_enrolled.contains(link.station))
        emit changed(link.station);
}

std::optional<StationLink> StationLinks::link(int station) const
{
    if (!m_watching || !m_enrolled.contains(station))
        return std::nullopt;
    // A station never reported gets a default link. Its number is set so the caller sees the
    // station it asked for.
    StationLink link = m_links.value(station);
    link.station = station;
    return link;
}

QDateTime StationLinks::unlinkedSince(int station) const
{
    const std::optional<StationLink> known = link(station);
    if (!known || known->linked)
        return {};
    return m_unlinkedSince.value(station, m_since);
}

QDateTime StationLinks::unlockedSince(int station) const
{
    const std::optional<StationLink> known = link(station);
    if (!known || !known->linked || known->locked)
        return {};
    return m_unlockedSince.value(station, m_since);
}

QString StationLinks::describe(int station) const
{
    const std::optional<StationLink> known = link(station);
    if (!known)
        return UnknownText;
    QString text = known->linked ? LinkedText : UnlinkedText;
    if (known->linked && !known->locked)
        text += QLatin1Char(' ') + UnlockedText;
    if (known->lastHeard.isValid()) {
        const QDateTime heard = known->lastHeard;
        // Last heard on an earlier day says which.
        const QString time = heard.toString(QStringLiteral("HH:mm:ss"));
        // A station heard today shows only the time. One heard yesterday at 09:05:00 shows
        // yesterday's date text, a blank, then 09:05:00.
        text += QStringLiteral(" ล่าสุด ") + (heard.date() == Clock::now().date()
                                                ? time
                                                : DateToThaiText(heard.date()) + QLatin1Char(' ') + time);
    }
    return text;
}
