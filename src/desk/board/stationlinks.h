#pragma once

#include "service/stationservice.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>

#include <optional>

// The links of the enrolled stations as the station service running inside this program reports
// them. Where the service runs beside a server nothing is known here and nothing is shown.
class StationLinks : public QObject
{
    Q_OBJECT
public:
    static inline const QString LinkedText = QStringLiteral("เชื่อมต่ออยู่");
    static inline const QString UnlinkedText = QStringLiteral("ไม่ได้เชื่อมต่อ");
    static inline const QString UnknownText = QStringLiteral("ไม่ทราบ");

    explicit StationLinks(QObject* parent = nullptr);

    // Follows the service's reports from now on.
    void watch(StationService* service);
    bool watching() const { return m_watching; }
    // The stations with a good certificate, as the books say.
    void setEnrolled(const QSet<int>& stations);

    // The link of an enrolled station while a service is followed; nothing otherwise.
    std::optional<StationLink> link(int station) const;
    // Since when an enrolled station has had no link: since following began for one never linked.
    QDateTime unlinkedSince(int station) const;
    // "เชื่อมต่ออยู่ ล่าสุด 14:02:11", or "ไม่ทราบ" for a station nothing is known of.
    QString describe(int station) const;

signals:
    // The station's link, or whether it is enrolled, changed.
    void changed(int station);

private:
    void report(const StationLink& link);

    bool m_watching = false;
    QDateTime m_since;
    QSet<int> m_enrolled;
    QHash<int, StationLink> m_links;
    QHash<int, QDateTime> m_unlinkedSince;
};
