#pragma once

#include "owner/yearfigures.h"

class QChart;

// The owner's three charts, built from the figures of a range. Each chart is new and unowned.
namespace OwnerCharts {

// Net income of each day as bars, with the number of rentals as a line on its own axis.
QChart* incomeByDay(const QList<DayIncome>& days);
// Net income by hour of check-out, with the number of rentals.
QChart* incomeByHour(const QList<HourIncome>& hours);
// Share of the range's minutes each station was in use, in per cent.
QChart* stationUse(const QList<StationUse>& stations);

} // namespace OwnerCharts
