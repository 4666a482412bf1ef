#pragma once

#include <QDateTime>

#include <memory>

// The program's one source of "now". Tests install a clock they can set and advance.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime currentDateTime() const = 0;

    // The installed clock's local time, without milliseconds (moments are stored to the second).
    static QDateTime now();
    // The same to the millisecond: for counting to the clock's next minute turn.
    static QDateTime preciseNow();
    static QDate today() { return now().date(); }
    // Replaces the clock until the returned previous one is installed again; null restores the system clock.
    static std::unique_ptr<Clock> install(std::unique_ptr<Clock> clock);
};

class SystemClock final : public Clock
{
public:
    QDateTime currentDateTime() const override { return QDateTime::currentDateTime(); }
};
