#pragma once

#include <QDate>
#include <QString>

// A busy year of a full shop, for benchmarks: 54 stations, about 1,100 paid rentals a day for the
// 365 days up to `today` (about 400,000 statements), about 4,000 cancellations, 20,000 members of
// 10 member types, and 20 stations occupied, some with booked time. The same seed gives the same
// rows. Refuses an existing file. ofYears() makes the same shop kept for several years.
struct BusyYear
{
    int days = 365;
    int rentalsPerDay = 1100;
    int cancellations = 4000;
    int members = 20000;
    int memberTypes = 10;
    int occupiedStations = 20;
    quint32 seed = 20261212;

    // `years` of 365 days with their cancellations, and `members` members (the first 100 card members).
    static BusyYear ofYears(int years, int members);
};

void createBusyYearDatabase(const QString& path, QDate today, const BusyYear& shape = BusyYear());

// The two files every benchmark runs on: the busy year, and the same shop after ten years (3,650
// days, about four million statements, 200,000 members).
enum class BenchFile { BusyYear = 0, TenYears = 1 };
BusyYear shapeOf(BenchFile file);
// The file the benchmarks of this process work on now.
BenchFile currentBenchFile();
void setCurrentBenchFile(BenchFile file);
// The first day with statements in the current file.
QDate firstBenchDay(QDate today);

// A fresh copy of the current file for one benchmark run, in a temporary folder of the process (the
// generated master is kept in the system's temporary folder between runs, or in
// $BRIMVALE_BENCH_DATA when that is set).
QString busyYearDatabase(QDate today);
// The shared connection on one copy of the current file, opened once per file and process.
void openBenchDatabase(QDate today);

// Runs the registered benchmarks on the busy year, then on the ten-year file (unless the arguments
// hold --busy-year-only), and prints the table of both side by side.
int runOnBothFiles(int argc, char** argv);
