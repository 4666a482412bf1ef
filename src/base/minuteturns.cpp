#include "base/minuteturns.h"

#include "base/clock.h"

MinuteTurns::MinuteTurns(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    // A coarse timer may come a little early, before the turn it is for.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        start();
        emit turned();
    });
}

void MinuteTurns::start()
{
    // Set again at every turn, from the clock: a repeating timer would drift from the clock's minute.
    m_timer.start(int(msecsToTurn(Clock::preciseNow())));
}

qint64 MinuteTurns::msecsToTurn(const QDateTime& now)
{
    const QTime time = now.time();
    return (60 - time.second()) * 1000LL - time.msec() + AfterMsecs;
}
