#include "busyyear.h"

#include "data/databaseerror.h"

#include <QCoreApplication>
#include <QTextStream>

// Writes the busy-year database to the path given, for looking at or for timing by hand.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        err << "usage: generate_busy_year PATH [yyyy-MM-dd]" << Qt::endl;
        return 2;
    }
    const QDate today = arguments.size() > 2 ? QDate::fromString(arguments.at(2), Qt::ISODate) : QDate::currentDate();
    try {
        createBusyYearDatabase(arguments.at(1), today);
    } catch (const DatabaseError& error) {
        err << error.message() << Qt::endl;
        return 1;
    }
    return 0;
}
