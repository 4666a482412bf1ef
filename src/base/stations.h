#pragma once

#include <QString>

// Station numbers, keys and texts as the board, the button bar and the statements use them.
namespace Stations {

constexpr int MaxCount = 54;

QString number(int station);            // "07"
QString key(int station);               // "COM07": board row and station button
QString boardText(int station);         // "com-07"
QString buttonCaption(int station);     // "  com-07 "
QString comIdFromKey(const QString& key); // the key's last two characters
// The station count rounded up to a multiple of six.
int buttonCount(int stationCount);

} // namespace Stations
