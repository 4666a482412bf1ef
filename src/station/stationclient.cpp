/*
 * Turns the service's states, which arrive through StationLink, into a lock decision and the
 * figures shown to the customer. onState stores each state with its times relabelled as UTC and
 * restarts a monotonic timer, so serviceNow is the service's clock moved on by elapsed time.
 * onLinked sets when a rental running without the link must end. evaluate decides locked or not,
 * emits the 5- and 1-minute notices, and emits lockedChanged only when the decision flips. It runs
 * on a half-second tick, at each service minute turn, and after every state or link change.
 */
#include "station/stationclient.h"

#include "station/stationlink.h"

#include "base/formatting.h"
#include "base/minuteturns.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <array>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Largest first: evaluate walks this list with m_noticesGiven as the index.
constexpr std::array NoticeMinutes{5, 1};

// The service's moments are the shop's wall time without a zone. Counting on from them in UTC
// keeps this PC's zone and its daylight saving out of every sum.
QDateTime zoneless(const QDateTime& moment)
{
    // An invalid moment stays invalid; a valid one keeps its date and clock time and is only
    // relabelled.
    return moment.isValid() ? QDateTime(moment.date(), moment.time(), QTimeZone::utc()) : QDateTime();
}

} // namespace

// Without a bundle no link is made and m_station stays 0, so no state can arrive and the client
// stays locked.
StationClient::StationClient(std::optional<StationBundle> bundle, QObject* parent) : QObject(parent)
{
    if (bundle) {
        m_station = bundle->station;
        m_link = std::make_unique<StationLink>(*bundle, u"brimvale-station "_s +
                                                            QCoreApplication::applicationVersion());
        connect(m_link.get(), &StationLink::stateReceived, this, &StationClient::onState);
        connect(m_link.get(), &StationLink::linkedChanged, this, &StationClient::onLinked);
    }
    m_tick.setInterval(std::chrono::milliseconds(500));
    connect(&m_tick, &QTimer::timeout, this, &StationClient::evaluate);
    m_turn.setSingleShot(true);
    m_turn.setTimerType(Qt::PreciseTimer);
    connect(&m_turn, &QTimer::timeout, this, &StationClient::evaluate);
}

StationClient::~StationClient() = default;

void StationClient::start()
{
    m_tick.start();
    if (m_link)
        m_link->start();
    // Evaluated at once, so the first decision does not wait for the tick.
    evaluate();
}

bool StationClient::linked() const
{
    return m_link && m_link->linked();
}

StationClient::LockReason StationClient::lockReason() const
{
    if (!enrolled())
        return LockReason::NotEnrolled;
    // A rental that is not paid yet is no free PC: its customer is told to pay, not to start.
    if (occupied() && pastEnd() && m_state->atEnd == StationState::AtEnd::Lock)
        return LockReason::BookedEnd;
    // minutesOffline is 0 only once the time allowed without the link has run out, which is when
    // such a rental locks.
    if (occupied() && minutesOffline() == 0)
        return LockReason::OfflineEnd;
    // A state that no longer holds a rental but is still marked unsettled keeps the
    // pay-at-the-counter text.
    if (m_state && !occupied() && m_state->unsettled)
        return LockReason::Unsettled;
    return LockReason::Free;
}

QString StationClient::lockLine() const
{
    switch (lockReason()) {
    case LockReason::NotEnrolled:
        return u"เครื่องนี้ยังไม่ได้ลงทะเบียนกับร้าน"_s;
    case LockReason::BookedEnd:
        return u"หมดเวลาที่จองไว้แล้ว กรุณาชำระเงินที่เคาน์เตอร์"_s;
    case LockReason::OfflineEnd:
        return u"หมดเวลาแล้ว เครื่องนี้ขาดการเชื่อมต่อกับเคาน์เตอร์ กรุณาชำระเงินที่เคาน์เตอร์"_s;
    case LockReason::Unsettled:
        return u"หมดเวลาใช้งานแล้ว กรุณาชำระเงินที่เคาน์เตอร์"_s;
    case LockReason::Free:
        break;
    }
    return u"ติดต่อเคาน์เตอร์เพื่อเริ่มใช้งาน"_s;
}

QString StationClient::lockFigures() const
{
    switch (lockReason()) {
    case LockReason::BookedEnd:
    case LockReason::OfflineEnd:
        return u"ใช้ไป %1 · ค่าเช่า %2"_s.arg(MinutesInWords(minutesUsed()), chargeText());
    case LockReason::Unsettled:
        // The figures of the last reading before the rental was gone from the books.
        return u"ใช้ไป %1 · ค่าเช่า %2 บาท"_s.arg(MinutesInWords(m_state->minutesUsed),
                                               FormatAmount(m_state->charge, true, 2));
    case LockReason::NotEnrolled:
    case LockReason::Free:
        break;
    }
    return {};
}

std::optional<QDateTime> StationClient::serviceNow() const
{
    if (!m_state)
        return std::nullopt;
    return m_state->now.addMSecs(m_sinceState.elapsed());
}

bool StationClient::occupied() const
{
    return m_state && m_state->occupied();
}

qint64 StationClient::minutesUsed() const
{
    if (!occupied())
        return 0;
    // The service's own figure, moved on by the minutes its clock has turned since it was sent.
    return m_state->minutesUsed + MinutesElapsed(m_state->checkIn, *serviceNow()) -
           MinutesElapsed(m_state->checkIn, m_state->now);
}

std::optional<qint64> StationClient::minutesLeft() const
{
    const auto end = bookedEnd();
    if (!end)
        return std::nullopt;
    const qint64 msecs = msecsTo(*end);
    // Rounded up: 61 000 ms left reads as 2 minutes, and at or past the end it is 0.
    return msecs <= 0 ? 0 : (msecs + 59999) / 60000;
}

Money StationClient::charge() const
{
    return occupied() ? m_state->charge : Money();
}

QString StationClient::chargeText() const
{
    const QString amount = FormatAmount(charge(), true, 2) + u" บาท"_s;
    // Only the counter values a rental: without it the last figure heard is shown as such.
    if (!occupied() || heard())
        return amount;
    // The counter's time of the last state, shown as the moment the figure was valid.
    return amount + u" (ยอด ณ %1 น.)"_s.arg(TimeOfDayText(m_state->now));
}

std::optional<qint64> StationClient::minutesOffline() const
{
    if (!occupied() || heard() || !m_offlineUntil)
        return std::nullopt;
    const qint64 msecs = msecsTo(*m_offlineUntil);
    return msecs <= 0 ? 0 : (msecs + 59999) / 60000;
}

QString StationClient::warning() const
{
    if (!occupied())
        return {};
    if (!heard()) {
        QString text = u"ไม่ได้เชื่อมต่อกับเคาน์เตอร์"_s;
        if (const auto minutes = minutesOffline())
            text += u"\nเล่นต่อได้อีก %1 นาที แล้วหน้าจอจะล็อก"_s.arg(*minutes);
        return text;
    }
    // Comparing an empty optional with 0 is false, so without booked time only TimeUp shows this
    // text.
    if (minutesLeft() == 0 || m_state->use == StationState::Use::TimeUp)
        return u"หมดเวลาที่จองไว้แล้ว กรุณาติดต่อเคาน์เตอร์"_s;
    return {};
}

QString StationClient::noticeText(int minutes) const
{
    const QString text = u"เหลือเวลาอีก %1 นาที"_s.arg(minutes);
    // At one minute or less, and only when the rental locks at its end, a second line warns of the
    // lock.
    if (minutes <= 1 && occupied() && m_state->atEnd == StationState::AtEnd::Lock)
        return text + u"\nเมื่อหมดเวลา หน้าจอจะล็อก"_s;
    return text;
}

void StationClient::setSilenceLimitForTesting(std::chrono::milliseconds limit)
{
    if (m_link)
        m_link->setSilenceLimitForTesting(limit);
}

void StationClient::setLockHeld(bool held)
{
    if (m_link)
        m_link->setLocked(held);
}

void StationClient::onState(const StationState& state)
{
    StationState kept = state;
    kept.checkIn = zoneless(state.checkIn);
    kept.now = zoneless(state.now);
    m_state = kept;
    // A state proves the link is live, so any offline deadline is dropped.
    m_current = true;
    m_sinceState.start();
    m_offlineUntil.reset();
    evaluate();
}

void StationClient::onLinked(bool linked)
{
    // A link coming back up leaves m_current false until a state arrives over it.
    if (!linked)
        m_current = false;
    if (!linked && occupied()) {
        // Without the counter the rental runs on to its booked end when that is still ahead, else
        // for the grace period.
        const auto end = bookedEnd();
        const QDateTime now = *serviceNow();
        // With a booked end at 15:00 and the service's time at 14:40, the rental runs on to 15:00;
        // past the end or without booked time, it gets now plus the grace minutes.
        if (end && now < *end)
            m_offlineUntil = *end;
        else if (m_graceOverride)
            m_offlineUntil = now.addMSecs(m_graceOverride->count());
        else
            m_offlineUntil = now.addSecs(m_state->graceMinutes * 60LL);
    }
    evaluate();
}

std::optional<QDateTime> StationClient::bookedEnd() const
{
    if (!occupied() || m_state->bookedMinutes == 0)
        return std::nullopt;
    // The counter counts minutes on the clock's minute turns, for the charge and for time up: the
    // booked time ends at the turn of the check-in's minute the booked minutes later.
    QDateTime start = m_state->checkIn;
    // A check-in at 14:03:40 with 60 minutes booked ends at 15:03:00: seconds and milliseconds are
    // dropped before the minutes are added.
    start.setTime(QTime(start.time().hour(), start.time().minute()));
    return start.addSecs(m_state->bookedMinutes * 60LL);
}

bool StationClient::pastEnd() const
{
    if (!occupied())
        return false;
    const auto end = bookedEnd();
    return m_state->use == StationState::Use::TimeUp || (end && msecsTo(*end) <= 0);
}

qint64 StationClient::msecsTo(const QDateTime& moment) const
{
    const auto now = serviceNow();
    return now ? now->msecsTo(moment) : 0;
}

void StationClient::evaluate()
{
    // Only a running rental can unlock. Past a booked end that locks, the station locks; without
    // the current link it stays open only until m_offlineUntil.
    bool unlocked = occupied();
    if (unlocked) {
        const auto end = bookedEnd();
        if (pastEnd() && m_state->atEnd == StationState::AtEnd::Lock)
            unlocked = false;
        else if (!heard())
            unlocked = m_offlineUntil && msecsTo(*m_offlineUntil) > 0;

        // A new booked end, for example after time was added, starts the notices again.
        if (end && *end != m_noticeFor) {
            m_noticeFor = *end;
            m_noticesGiven = 0;
        }
        const qint64 left = end ? msecsTo(*end) : 0;
        int crossed = m_noticesGiven;
        // With 270 000 ms left and no notice given, 5 minutes is crossed but 1 is not, so one
        // notice goes out with (270 000 + 59 999) / 60 000 = 5. A first look at 50 s left crosses
        // both and sends a single notice of 1.
        while (left > 0 && crossed < int(NoticeMinutes.size()) && left <= NoticeMinutes[crossed] * 60000LL)
            ++crossed;
        // Notices are emitted and counted only while unlocked.
        if (crossed > m_noticesGiven && unlocked) {
            m_noticesGiven = crossed;
            emit minutesLeftNotice(int((left + 59999) / 60000));
        }
    }
    if (const auto now = serviceNow(); now && occupied())
        m_turn.start(int(MinuteTurns::msecsToTurn(*now)));
    // No change in the decision: only changed is emitted.
    if (unlocked == !m_locked) {
        emit changed();
        return;
    }
    m_locked = !unlocked;
    emit lockedChanged(m_locked);
    emit changed();
}
