#pragma once

#include "link/stationbundle.h"
#include "link/stationstate.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class StationLink;

// Decides whether the station is locked, from nothing but the service's word: locked at start,
// without an enrolled bundle and on a free station; unlocked only by a state that came over the
// link. Time runs on a monotonic timer from the service's clock, so the PC's clock and time zone
// count for nothing. When the link breaks during a rental the station runs on to the booked end,
// or for the shop's grace period when none was booked, and then locks.
class StationClient : public QObject
{
    Q_OBJECT

public:
    // A bundle that did not load leaves the client locked for good, saying the station is not enrolled.
    explicit StationClient(std::optional<StationBundle> bundle, QObject* parent = nullptr);
    ~StationClient() override;

    void start();

    bool locked() const { return m_locked; }
    bool enrolled() const { return m_station != 0; }
    bool linked() const;
    int station() const { return m_station; }
    QString shop() const { return m_state ? m_state->shop : QString(); }
    // The line under the lock: what the customer must do, or that the station is not enrolled.
    QString lockLine() const;
    // Under it, when the customer has a rental to pay: the time used and the charge.
    QString lockFigures() const;
    // The service's clock now, counted on from its last state; nothing before the first one.
    std::optional<QDateTime> serviceNow() const;

    // The rental as the strip shows it; only while it is running.
    bool occupied() const;
    qint64 minutesUsed() const;
    std::optional<qint64> minutesLeft() const; // when time was booked; never below 0
    Money charge() const;
    // The charge as the strip and the lock show it: without the link, the last one heard, marked
    // with the service's time it was heard at.
    QString chargeText() const;
    // While the rental runs on without the link: the minutes until the station locks.
    std::optional<qint64> minutesOffline() const;
    // Said on the strip while the rental runs on without the counter, or past its booked end.
    QString warning() const;
    // The notice some minutes before the booked end.
    QString noticeText(int minutes) const;

    // The grace period without a link is the shop's; tests shorten it.
    void setGraceForTesting(std::chrono::milliseconds grace) { m_graceOverride = grace; }
    // So is the silence after which the service counts as gone.
    void setSilenceLimitForTesting(std::chrono::milliseconds limit);

    // Whether the screen lock holds the keyboard and pointer: the service is told.
    void setLockHeld(bool held);

signals:
    void lockedChanged(bool locked);
    // A figure or text shown to the customer may have changed.
    void changed();
    // Minutes before the booked end: 5, then 1.
    void minutesLeftNotice(int minutes);

private:
    enum class LockReason { NotEnrolled, Free, BookedEnd, OfflineEnd, Unsettled };
    LockReason lockReason() const;
    void onState(const StationState& state);
    void onLinked(bool linked);
    void evaluate();
    std::optional<QDateTime> bookedEnd() const;
    bool pastEnd() const;
    // A state of this link, or the one before a break still running on for its grace.
    bool heard() const { return linked() && m_current; }
    qint64 msecsTo(const QDateTime& moment) const;

    int m_station = 0;
    std::unique_ptr<StationLink> m_link;
    std::optional<StationState> m_state;
    // m_state came over the link that is up now: one from before a break decides nothing once the
    // link is back, not even for the moment before the service's first state.
    bool m_current = false;
    QElapsedTimer m_sinceState;              // since m_state came
    std::optional<QDateTime> m_offlineUntil; // service time when a rental without the link locks
    std::optional<std::chrono::milliseconds> m_graceOverride;
    QTimer m_tick;
    QTimer m_turn; // just after the service's next minute turn: the strip turns with the board

    bool m_locked = true;
    int m_noticesGiven = 0; // of the booked end in m_noticeFor
    QDateTime m_noticeFor;
};
