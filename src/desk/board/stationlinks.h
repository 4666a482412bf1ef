#pragma once

#include "service/stationlinklistener.h"
#include "service/stationservice.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>

#include <optional>

// The links of the enrolled stations, and whether each holds its lock, as the station service
// reports them: the one running inside this program (a shop on a file) or, through the server's
// notifications, the one running beside the server.
class StationLinks : public QObject
{
    Q_OBJECT
public:
    static inline const QString LinkedText = QStringLiteral("เชื่อมต่ออยู่");
    static inline const QString UnlinkedText = QStringLiteral("ไม่ได้เชื่อมต่อ");
    static inline const QString UnknownText = QStringLiteral("ไม่ทราบ");
    static inline const QString UnlockedText = QStringLiteral("หน้าจอไม่ได้ล็อก");

    explicit StationLinks(QObject* parent = nullptr);

    // Follows the service's reports from now on.
    void watch(StationService* service);
    // Follows what the service beside the server publishes from now on.
    void watch(StationLinkListener* listener);
    bool watching() const { return m_watching; }
    // The stations with a good certificate, as the books say.
    void setEnrolled(const QSet<int>& stations);

    // The link of an enrolled station while a service is followed; nothing otherwise.
    std::optional<StationLink> link(int station) const;
    // Since when an enrolled station has had no link: since following began for one never linked.
    QDateTime unlinkedSince(int station) const;
    // Since when an enrolled station has been linked without holding its lock; null while it holds
    // it or has no link.
    QDateTime unlockedSince(int station) const;
    // "เชื่อมต่ออยู่ ล่าสุด 14:02:11" ("เชื่อมต่ออยู่ หน้าจอไม่ได้ล็อก ล่าสุด …" while it does not
    // hold its lock), or "ไม่ทราบ" for a station nothing is known of.
    QString describe(int station) const;

signals:
    // The station's link, or whether it is enrolled, changed.
    void changed(int station);

private:
    void startWatching();
    void report(const StationLink& link);

    bool m_watching = false;
    QDateTime m_since;
    QSet<int> m_enrolled;
    QHash<int, StationLink> m_links;
    QHash<int, QDateTime> m_unlinkedSince;
    QHash<int, QDateTime> m_unlockedSince;
};
