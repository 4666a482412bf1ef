#include "desk/board/lostlinkalerts.h"

#include "base/clock.h"
#include "base/stations.h"
#include "desk/board/boardmodel.h"
#include "desk/board/stationlinks.h"
#include "desk/board/timeupalerts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

QString LostLinkAlerts::message(int station)
{
    return QStringLiteral("%1 ขาดการเชื่อมต่อกับเคาน์เตอร์เกิน %2 วินาที")
        .arg(Stations::boardText(station))
        .arg(LostSeconds);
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
        if (m_alerted.contains(station) || since.secsTo(now) <= LostSeconds)
            continue;
        m_alerted.insert(station);
        m_beep();
        m_beep();
        auto* alert =
            new QMessageBox(QMessageBox::Warning, Title, message(station), QMessageBox::Ok, m_owner);
        alert->setObjectName(QStringLiteral("frmLostLink"));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::NonModal);
        alert->button(QMessageBox::Ok)->setText(QStringLiteral("ตกลง"));
        TimeUpAlerts::raiseAlert(alert);
    }
}
