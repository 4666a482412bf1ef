/*
 * Holds one process-wide Clock, a SystemClock until install() swaps in another, and answers now()
 * and preciseNow() from it; now() drops the milliseconds and preciseNow() keeps them.
 */
#include "base/clock.h"

namespace {
std::unique_ptr<Clock>& installed()
{
    static std::unique_ptr<Clock> clock = std::make_unique<SystemClock>();
    return clock;
}
} // namespace

QDateTime Clock::now()
{
    QDateTime moment = installed()->currentDateTime();
    const QTime time = moment.time();
    moment.setTime(QTime(time.hour(), time.minute(), time.second()));
    return moment;
}

QDateTime Clock::preciseNow()
{
    return installed()->currentDateTime();
}

std::unique_ptr<Clock> Clock::install(std::unique_ptr<Clock> clock)
{
    if (!clock)
        clock = std::make_unique<SystemClock>();
    // The new clock goes in and the old one comes back out through the same pointer.
    installed().swap(clock);
    return clock;
}
