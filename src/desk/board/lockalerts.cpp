/*
 * Watches for free stations whose screen stays unlocked. Each stationChanged from the board
 * records or clears the moment a station was seen free. check(), which the owner must call again
 * and again, compares that moment with the link's unlocked time. After more than DisagreeSeconds
 * it beeps twice and opens one QuietAlert. m_alerted holds that station back until it is occupied
 * or no longer reported unlocked.
 */
#include "desk/board/lockalerts.h"

#include "base/clock.h"
#include "base/stations.h"
#include "desk/board/boardmodel.h"
#include "desk/board/quietalert.h"
#include "desk/board/stationlinks.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

QString LockAlerts::message(int station)
{
    return QStringLiteral("%1 ว่างอยู่แต่หน้าจอไม่ได้ล็อก เกิน %2 วินาที")
        .arg(Stations::boardText(station))
        .arg(DisagreeSeconds);
}

QString LockAlerts::whatNext()
{
    return QStringLiteral("ตรวจดูที่เครื่อง (อาจมีโปรแกรมอื่นยึดแป้นพิมพ์ไว้): ใครก็ใช้เครื่องนี้ได้โดยไม่ถูกคิดเงิน"
                          " จนกว่าหน้าจอจะล็อก");
}

LockAlerts::LockAlerts(BoardModel* board, StationLinks* links, QWidget* owner)
    : QObject(owner), m_board(board), m_links(links), m_owner(owner), m_beep([] { QApplication::beep(); })
{
    connect(m_board, &BoardModel::stationChanged, this, &LockAlerts::seen);
}

void LockAlerts::setBeeper(std::function<void()> beeper)
{
    m_beep = std::move(beeper);
}

void LockAlerts::seen(const QString& key)
{
    // A key whose station part is not a number gives station 0.
    const int station = Stations::comIdFromKey(key).toInt();
    // A station that is already recorded keeps its first free moment, so repeated change signals
    // do not restart the count.
    if (m_board->station(key).occupied)
        m_freeSince.remove(station);
    else if (!m_freeSince.contains(station))
        m_freeSince.insert(station, Clock::now());
}

void LockAlerts::check()
{
    const QDateTime now = Clock::now();
    for (int row = 0; row < m_board->rowCount(); ++row) {
        const QString key = m_board->keyAt(row);
        const int station = Stations::comIdFromKey(key).toInt();
        const QDateTime unlocked = m_links->unlockedSince(station);
        // Forgetting the alert here lets a later disagreement raise a new one.
        if (m_board->station(key).occupied || unlocked.isNull()) {
            m_alerted.remove(station);
            continue;
        }
        // Counted from the later of the two: a station just paid for locks a moment after.
        const QDateTime freed = m_freeSince.value(station);
        // For example, unlocked at 10:00:00 and freed at 10:00:05 gives 10:00:05. An alert comes
        // at the first check after 10:00:15; exactly ten seconds is not enough.
        const QDateTime since = freed.isValid() ? std::max(unlocked, freed) : unlocked;
        if (m_alerted.contains(station) || since.secsTo(now) <= DisagreeSeconds)
            continue;
        m_alerted.insert(station);
        m_beep();
        m_beep();
        QuietAlert::open(m_owner, QStringLiteral("frmUnlockedStation"), Title, message(station), whatNext());
    }
}
