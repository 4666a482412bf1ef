/*
 * Installs a clock whose moment lives in a shared QDateTime, so set and advanceSeconds change what
 * every Clock reader sees without installing again; the clock installed before is kept and put
 * back on destruction.
 */
#include "support/fakeclock.h"

#include "base/clock.h"

namespace {
class SharedMomentClock final : public Clock
{
public:
    explicit SharedMomentClock(std::shared_ptr<QDateTime> moment) : m_moment(std::move(moment)) {}
    // Reads the shared moment at each call rather than a copy taken at install.
    QDateTime currentDateTime() const override { return *m_moment; }

private:
    std::shared_ptr<QDateTime> m_moment;
};
} // namespace

FakeClock::FakeClock(const QDateTime& start) : m_moment(std::make_shared<QDateTime>(start))
{
    m_previous = Clock::install(std::make_unique<SharedMomentClock>(m_moment));
}

FakeClock::~FakeClock()
{
    Clock::install(std::move(m_previous));
}

void FakeClock::set(const QDateTime& moment)
{
    *m_moment = moment;
}

void FakeClock::advanceSeconds(qint64 seconds)
{
    *m_moment = m_moment->addSecs(seconds);
}

QDateTime FakeClock::now() const
{
    return *m_moment;
}
