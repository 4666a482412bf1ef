#pragma once

#include "domain/yearfigures.h"

#include <QStringList>

class QChart;

// The owner's three charts, built from the figures of a range. Each chart is new and unowned.
// No text in them is turned on its side, and labels along the bottom are thinned out to what the
// chart's width can show whole, so every text reads as it stands on screen and on paper.
namespace OwnerCharts {

// Net income of each day as bars, with the number of rentals as a line on its own axis.
QChart* incomeByDay(const QList<DayIncome>& days);
// Net income by hour of check-out, with the number of rentals; `title` replaces the usual one.
QChart* incomeByHour(const QList<HourIncome>& hours, const QString& title = QString());
// Share of the range's minutes each station was in use, in per cent.
QChart* stationUse(const QList<StationUse>& stations);
// What the station chart cannot say by itself: the stations in use more than the whole range,
// which only rentals overlapping on one station can give. Empty when there are none.
QStringList stationUseNotes(const QList<StationUse>& stations);

} // namespace OwnerCharts
