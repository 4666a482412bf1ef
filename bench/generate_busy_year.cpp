#include "busyyear.h"

#include "store/databaseerror.h"

#include <QCoreApplication>
#include <QTextStream>

// Writes the busy-year database to the path given, for looking at or for timing by hand; with
// --years and --members the same shop kept for longer (the ten-year file: --years 10 --members 200000).
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    QString path;
    QDate today = QDate::currentDate();
    int years = 1;
    int members = BusyYear().members;
    bool ok = true;
    for (int i = 1; i < arguments.size() && ok; ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--years") && i + 1 < arguments.size()) {
            years = arguments.at(++i).toInt(&ok);
            ok = ok && years > 0;
        } else if (argument == QLatin1String("--members") && i + 1 < arguments.size()) {
            members = arguments.at(++i).toInt(&ok);
            ok = ok && members > 100;
        } else if (path.isEmpty()) {
            path = argument;
        } else {
            today = QDate::fromString(argument, Qt::ISODate);
            ok = today.isValid();
        }
    }
    if (!ok || path.isEmpty()) {
        err << "usage: generate_busy_year PATH [--years N] [--members M] [yyyy-MM-dd]" << Qt::endl;
        return 2;
    }
    const BusyYear shape = BusyYear::ofYears(years, members);
    try {
        createBusyYearDatabase(path, today, shape);
    } catch (const DatabaseError& error) {
        err << error.message() << Qt::endl;
        return 1;
    }
    return 0;
}
