/*
 * Builds every station text from a two-digit zero-padded number, and rounds station counts up to
 * whole rows of six buttons.
 */
#include "base/stations.h"

namespace Stations {

QString number(int station)
{
    return QStringLiteral("%1").arg(station, 2, 10, QLatin1Char('0'));
}

QString key(int station)
{
    return QStringLiteral("COM") + number(station);
}

QString boardText(int station)
{
    return QStringLiteral("com-") + number(station);
}

QString buttonCaption(int station)
{
    return QStringLiteral("  com-") + number(station) + QLatin1Char(' ');
}

QString comIdFromKey(const QString& key)
{
    return key.right(2);
}

int buttonCount(int stationCount)
{
    // 6 stays 6, 7 gives 12 and 0 gives 0.
    return stationCount % 6 == 0 ? stationCount : (stationCount / 6 + 1) * 6;
}

} // namespace Stations
