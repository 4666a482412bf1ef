#pragma once

#include <QString>

// Where the program finds the shop's database when it is not told.
namespace DataLocation {

// Brimvale.db beside the program when there is one (a portable copy), otherwise the user's
// ${XDG_DATA_HOME:-~/.local/share}/brimvale/Brimvale.db (which may not exist yet).
QString defaultDatabase(const QString& programFolder);
QString userDatabase();

} // namespace DataLocation
