#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <deque>

// Collects the time of each run of a step and prints, after the Google Benchmark tables, the median
// of each step beside its floor (the same work with bare SQLite or bare Qt) and their ratio, for the
// busy year and the ten-year file side by side, with the ratio ten-year / one-year of the medians.
class BenchTable
{
public:
    static constexpr int Files = 2;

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

    // The file the rows handed out from now on belong to: 0 the busy year, 1 the ten-year file.
    void setFile(int file) { m_file = std::clamp(file, 0, Files - 1); }

    Row& row(const QString& name)
    {
        std::deque<Row>& rows = m_rows[m_file];
        for (Row& row : rows) {
            if (row.name == name)
                return row;
        }
        rows.push_back({name, {}, {}, 0, 0});
        return rows.back();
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
        QList<QString> names;
        for (const std::deque<Row>& rows : m_rows) {
            for (const Row& row : rows) {
                if (!names.contains(row.name))
                    names << row.name;
            }
        }
        std::printf("\n%-42s | %10s %10s %7s | %10s %10s %7s | %8s | %s\n", "step", "1y ms", "floor", "ratio", "10y ms",
                    "floor", "ratio", "10y/1y", "goal");
        for (const QString& name : names) {
            std::printf("%-42s", qPrintable(name));
            double medians[Files] = {0, 0};
            QString goal;
            for (int file = 0; file < Files; ++file) {
                const Row* row = find(file, name);
                if (!row || row->samples.isEmpty()) {
                    std::printf(" | %10s %10s %7s", "-", "-", "-");
                    continue;
                }
                medians[file] = median(row->samples);
                const double floor = median(row->floorSamples);
                std::printf(" | %10.3f %10.3f %7.2f", medians[file], floor, floor > 0 ? medians[file] / floor : 0.0);
                if (goal.isEmpty()) {
                    if (row->goalMs > 0)
                        goal += QStringLiteral("<= %1 ms").arg(row->goalMs);
                    if (row->goalRatio > 0)
                        goal += (goal.isEmpty() ? QString() : QStringLiteral(", ")) +
                                QStringLiteral("<= %1x floor").arg(row->goalRatio);
                }
            }
            if (medians[0] > 0 && medians[1] > 0)
                std::printf(" | %8.2f", medians[1] / medians[0]);
            else
                std::printf(" | %8s", "-");
            std::printf(" | %s\n", qPrintable(goal));
        }
    }

private:
    const Row* find(int file, const QString& name) const
    {
        for (const Row& row : m_rows[file]) {
            if (row.name == name)
                return &row;
        }
        return nullptr;
    }

    int m_file = 0;
    std::deque<Row> m_rows[Files]; // a row handed out stays where it is while others are added
};

// Milliseconds since the timer started, as a double.
inline double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}
