#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <deque>

// Collects the time of each run of a step and prints, after the Google Benchmark table, the median
// of each step beside its floor (the same work with bare SQLite or bare Qt) and their ratio.
class BenchTable
{
public:
    struct Row
    {
        QString name;
        QList<double> samples; // milliseconds
        QList<double> floorSamples;
        double goalMs = 0;     // the requirement on the median, 0 if none
        double goalRatio = 0;  // the aim for the ratio, 0 if none
    };

    static BenchTable& instance()
    {
        static BenchTable table;
        return table;
    }

    Row& row(const QString& name)
    {
        for (Row& row : m_rows) {
            if (row.name == name)
                return row;
        }
        m_rows.push_back({name, {}, {}, 0, 0});
        return m_rows.back();
    }

    static double median(QList<double> values)
    {
        if (values.isEmpty())
            return 0;
        std::sort(values.begin(), values.end());
        const qsizetype n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    void print() const
    {
        std::printf("\n%-44s %12s %12s %8s %14s\n", "step", "median ms", "floor ms", "ratio", "goal");
        for (const Row& row : m_rows) {
            const double ours = median(row.samples);
            const double floor = median(row.floorSamples);
            QString goal;
            if (row.goalMs > 0)
                goal += QStringLiteral("<= %1 ms").arg(row.goalMs);
            if (row.goalRatio > 0)
                goal += (goal.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("<= %1x").arg(row.goalRatio);
            std::printf("%-44s %12.3f %12.3f %8.2f %14s  (%lld runs)\n", qPrintable(row.name), ours, floor,
                        floor > 0 ? ours / floor : 0.0, qPrintable(goal), static_cast<long long>(row.samples.size()));
        }
    }

private:
    std::deque<Row> m_rows; // a row handed out stays where it is while others are added
};

// Milliseconds since the timer started, as a double.
inline double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}
