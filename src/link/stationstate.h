#pragma once

#include "base/money.h"

#include <QDateTime>
#include <QString>

// What the service tells a station about itself.
struct StationState {
    enum class Use { Free, InUse, TimeUp, Maintenance };
    enum class AtEnd { Lock, Warn };

    int station = 0;
    Use use = Use::Free;
    QDateTime checkIn;     // in use or time up
    int bookedMinutes = 0; // 0: no play time booked
    int minutesUsed = 0;
    Money charge;
    QString shop;
    AtEnd atEnd = AtEnd::Lock;
    int graceMinutes = 10;
    QDateTime now; // the service's clock
    // Free, after the rental here ended neither paid nor cancelled (a reset, the station count
    // lowered): minutesUsed and charge are that rental's last figures, for the customer to pay.
    bool unsettled = false;

    bool occupied() const { return use == Use::InUse || use == Use::TimeUp; }
    friend bool operator==(const StationState&, const StationState&) = default;
};
