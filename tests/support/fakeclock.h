#pragma once

#include <QDateTime>

#include <memory>

class Clock;

// Installs a clock that stands still until the test moves it; the previous clock comes back when
// this goes out of scope.
class FakeClock
{
public:
    explicit FakeClock(const QDateTime& start);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void set(const QDateTime& moment);
    void advanceSeconds(qint64 seconds);
    void advanceMinutes(qint64 minutes) { advanceSeconds(minutes * 60); }
    QDateTime now() const;

private:
    std::shared_ptr<QDateTime> m_moment;
    std::unique_ptr<Clock> m_previous;
};
