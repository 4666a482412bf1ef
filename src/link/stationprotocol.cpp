/*
 * Converts between a station number and the common name its certificate carries.
 */
#include "link/stationprotocol.h"

#include "base/stations.h"

#include <QRegularExpression>

namespace StationProtocol {

QString stationCommonName(int station)
{
    return Stations::boardText(station);
}

int stationOfCommonName(const QString& commonName)
{
    // Exactly two digits after "com-", so "com-07" gives 7; a number outside 1 to
    // Stations::MaxCount, 00 included, gives 0.
    static const QRegularExpression pattern(QStringLiteral("^com-(\\d\\d)$"));
    const auto match = pattern.match(commonName);
    const int station = match.hasMatch() ? match.captured(1).toInt() : 0;
    return station >= 1 && station <= Stations::MaxCount ? station : 0;
}

} // namespace StationProtocol
