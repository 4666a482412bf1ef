/*
 * check reads the stations whose booked time is used up as of now. For each one whose board row is
 * still black, it turns the row red, beeps twice and opens an alert window whose extra-time
 * request is passed on through this object's signal. The red colour is what keeps the next check
 * from alerting again.
 */
#include "desk/board/timeupalerts.h"

#include "base/clock.h"
#include "desk/board/boardmodel.h"
#include "desk/board/frmshowmessage.h"
#include "domain/rentals.h"
#include "store/connection.h"

#include <QApplication>
#include <QWindow>

TimeUpAlerts::TimeUpAlerts(BoardModel* board, QWidget* owner)
    : QObject(owner), m_board(board), m_owner(owner), m_beep([] { QApplication::beep(); })
{
}

void TimeUpAlerts::setBeeper(std::function<void()> beeper)
{
    m_beep = std::move(beeper);
}

void TimeUpAlerts::check()
{
    const QList<DueStation> due = StationsDue(CounterConnection(), Clock::now());
    for (const DueStation& station : due) {
        const QString key = QStringLiteral("COM") + station.comId;
        // Skips keys with no row on the board, and rows already red or in any colour but black.
        if (m_board->row(key) < 0 || m_board->color(key) != BoardModel::ColorBlack)
            continue;
        m_board->setColor(key, BoardModel::ColorRed);
        m_beep();
        m_beep();
        auto* alert = new frmShowMessage(m_owner);
        alert->setStation(m_board->text(key, BoardModel::ColStation), key, station.custId, station.custName,
                          station.checkIn);
        connect(alert, &frmShowMessage::extraTimeRequested, this, &TimeUpAlerts::extraTimeRequested);
        raiseAlert(alert);
    }
}

void TimeUpAlerts::raiseAlert(QWidget* alert)
{
    // A widget has its window handle only once shown, so show comes before the transient parent is
    // cleared.
    alert->show();
    // Not transient for the owner, so a dialog open on it does not block the alert.
    if (QWindow* handle = alert->windowHandle())
        handle->setTransientParent(nullptr);
    alert->raise();
    alert->activateWindow();
}
