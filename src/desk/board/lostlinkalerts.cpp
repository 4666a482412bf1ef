/*
 * Watches for occupied stations whose link to the counter is down. On each check() it counts from
 * the later of the link loss and the check-in. After more than LostSeconds it beeps twice and
 * opens one QuietAlert. The alert tells when the station will lock itself, worked out by locksAt
 * from the rental's check-in, booked minutes and the grace minutes in the database. If the
 * database cannot be read, the time is left null and whatNext uses its general wording. m_alerted
 * keeps an alert from repeating until the station is freed or links again.
 */
#include "desk/board/lostlinkalerts.h"

#include "base/clock.h"
#include "base/stations.h"
#include "desk/board/boardmodel.h"
#include "desk/board/quietalert.h"
#include "desk/board/stationlinks.h"
#include "domain/stationlinksettings.h"
#include "store/connection.h"
#include "store/databaseerror.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

QString LostLinkAlerts::message(int station)
{
    return QStringLiteral("%1 ขาดการเชื่อมต่อกับเคาน์เตอร์เกิน %2 วินาที")
        .arg(Stations::boardText(station))
        .arg(LostSeconds);
}

QString LostLinkAlerts::whatNext(int station, const QDateTime& locksAt)
{
    // A null or invalid time picks the sentence without a clock time.
    const QString locks = locksAt.isValid() ? QStringLiteral("ลูกค้ายังเล่นต่อได้ถึง %1 น. แล้วเครื่องจะล็อกเอง")
                                                  .arg(locksAt.toString(QStringLiteral("HH:mm")))
                                            : QStringLiteral("ลูกค้ายังเล่นต่อได้จนถึงเวลาที่จองไว้ หรือจนหมดเวลาผ่อนผัน"
                                                             " แล้วเครื่องจะล็อกเอง");
    return locks +
           QStringLiteral("\nตรวจดูสายแลนและเครื่อง %1 (เปิดอยู่หรือไม่ ค้างหรือไม่)").arg(Stations::boardText(station));
}

// For example, a check-in at 13:05:40 with 60 booked minutes ends at 14:05; a loss at 13:30 gives
// 14:05. A loss at 14:10 with 5 grace minutes gives 14:15. With no booked minutes (zero or less),
// only the grace counts.
QDateTime LostLinkAlerts::locksAt(const QDateTime& checkIn, int bookedMinutes, const QDateTime& unlinked,
                                  int graceMinutes)
{
    // As the station reckons it: on to the booked end when that is still ahead, else the grace.
    if (bookedMinutes > 0) {
        QDateTime start = checkIn;
        // Seconds and milliseconds are dropped, so the booked end falls on a whole minute.
        start.setTime(QTime(start.time().hour(), start.time().minute()));
        // Multiplying by 60LL keeps the product in a 64-bit value, so large minute counts cannot
        // overflow an int.
        const QDateTime end = start.addSecs(bookedMinutes * 60LL);
        if (unlinked < end)
            return end;
    }
    return unlinked.addSecs(graceMinutes * 60LL);
}

LostLinkAlerts::LostLinkAlerts(BoardModel* board, StationLinks* links, QWidget* owner)
    : QObject(owner), m_board(board), m_links(links), m_owner(owner), m_beep([] { QApplication::beep(); })
{
}

void LostLinkAlerts::setBeeper(std::function<void()> beeper)
{
    m_beep = std::move(beeper);
}

void LostLinkAlerts::check()
{
    const QDateTime now = Clock::now();
    for (int row = 0; row < m_board->rowCount(); ++row) {
        const QString key = m_board->keyAt(row);
        const int station = Stations::comIdFromKey(key).toInt();
        const BoardModel::Station shown = m_board->station(key);
        const QDateTime unlinked = m_links->unlinkedSince(station);
        if (!shown.occupied || unlinked.isNull()) {
            m_alerted.remove(station);
            continue;
        }
        // Only the time in use counts: a PC still starting when its customer checked in is not lost yet.
        const QDateTime since = std::max(unlinked, shown.checkIn);
        // For example, a loss at 09:59 and a check-in at 10:00:00 count from 10:00:00, and the
        // alert comes at the first check after 10:00:30.
        if (m_alerted.contains(station) || since.secsTo(now) <= LostSeconds)
            continue;
        m_alerted.insert(station);
        m_beep();
        m_beep();
        QDateTime locks;
        try {
            // The settings are read only when an alert is raised, not on every check. `since` is
            // passed as the moment the link was lost.
            locks = locksAt(shown.checkIn, shown.timeLock, since,
                            LoadStationLinkSettings(CounterConnection()).graceMinutes);
        } catch (const DatabaseError&) {
            // The server is out of reach: the alert says it in general terms.
        }
        QuietAlert::open(m_owner, QStringLiteral("frmLostLink"), Title, message(station),
                         whatNext(station, locks));
    }
}
