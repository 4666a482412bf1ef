/*
 * Picks the default database path: a portable file beside the program is used only when it already
 * exists, otherwise the per-user data path is returned unchecked.
 */
#include "store/datalocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace DataLocation {

QString userDatabase()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("brimvale/Brimvale.db"));
}

QString defaultDatabase(const QString& programFolder)
{
    const QString portable = QDir(programFolder).filePath(QStringLiteral("Brimvale.db"));
    return QFileInfo::exists(portable) ? portable : userDatabase();
}

} // namespace DataLocation
