/*
 * Builds the owner's three charts as Qt Charts objects from figure lists that are already read.
 * The day and hour charts both go through barsWithCount. It draws net income as bars on a left
 * axis and the rental count as a line on a right axis. Both series share one category x axis that
 * places entry i at x = i. The station chart draws per-cent bars with no line. Each public
 * function returns a new QChart that the caller must own or hand to a view.
 */
#include "owner/ownercharts.h"

#include "common/formatting.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QValueAxis>

namespace {

// From 0 to a little above the largest value (1 when there is nothing), on round numbers.
void fitFromZero(QValueAxis* axis, const QList<qreal>& values)
{
    // top starts at 0, so negative values never lower it. An empty or all-zero list leaves it at
    // 0, and the range falls back to 0..1. For example, values {40, 200} give 0..210 before
    // rounding.
    qreal top = 0;
    for (const qreal value : values)
        top = qMax(top, value);
    axis->setRange(0, top > 0 ? top * 1.05 : 1);
    // applyNiceNumbers may widen the range to reach round tick steps, so the top can end further
    // above the largest value than the 5% margin.
    axis->applyNiceNumbers();
}

QChart* newChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

// Bars of `values` at 0 .. n-1 with a count line over them on a right-hand axis; the x axis labels
// come from `labels` (position, text).
void barsWithCount(QChart* chart, const QString& barName, const QList<qreal>& values,
                   const QList<qreal>& counts, const QList<std::pair<int, QString>>& labels,
                   const QString& barAxisTitle)
{
    auto* bars = new QBarSet(barName);
    bars->append(values);
    auto* series = new QBarSeries;
    series->append(bars);
    // More than 60 values get full-width bars that touch each other. Up to 60 get width 0.7, with
    // gaps between bars.
    series->setBarWidth(values.size() > 60 ? 1.0 : 0.7);
    chart->addSeries(series);
    auto* line = new QLineSeries;
    line->setName(QStringLiteral("จำนวนรายการ"));
    QList<QPointF> points;
    points.reserve(counts.size());
    // Each count point sits at the same integer x as its bar. The x range below comes from values,
    // so any counts beyond values.size() fall outside the visible range.
    for (qsizetype i = 0; i < counts.size(); ++i)
        points.append(QPointF(qreal(i), counts.at(i)));
    line->replace(points);
    chart->addSeries(line);

    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (const auto& [position, text] : labels)
        x->append(text, position);
    // The range -0.5 .. n-0.5 centres bar i on i with half a slot on each side. For example, 31
    // days give -0.5..30.5. With no values the range is -0.5..0.5 rather than empty.
    x->setRange(-0.5, qMax<qreal>(values.size(), 1) - 0.5);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    line->attachAxis(x);

    auto* money = new QValueAxis;
    money->setTitleText(barAxisTitle);
    money->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(money, Qt::AlignLeft);
    series->attachAxis(money);
    auto* count = new QValueAxis;
    count->setTitleText(QStringLiteral("รายการ"));
    count->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(count, Qt::AlignRight);
    line->attachAxis(count);
    fitFromZero(money, values);
    fitFromZero(count, counts);
}

} // namespace

QChart* OwnerCharts::incomeByDay(const QList<DayIncome>& days)
{
    QChart* chart = newChart(QStringLiteral("รายได้สุทธิรายวัน"));
    QList<qreal> net;
    QList<qreal> counts;
    QList<std::pair<int, QString>> labels;
    net.reserve(days.size());
    counts.reserve(days.size());
    // A label at each month's first bar, or at each year's when the range is long.
    const bool yearly = !days.isEmpty() && days.first().day.daysTo(days.last().day) > 2 * 366;
    // previous stays invalid until the first day, so the first entry always opens a label.
    QDate previous;
    for (qsizetype i = 0; i < days.size(); ++i) {
        const DayIncome& day = days.at(i);
        net.append(day.net.toDouble());
        counts.append(qreal(day.count));
        // In monthly mode the year is compared as well as the month. Two entries a whole number of
        // years apart in the same month still start a new label, e.g. March 2024 followed by March
        // 2025.
        const bool first = !previous.isValid() || (yearly ? day.day.year() != previous.year()
                                                          : day.day.month() != previous.month() ||
                                                                day.day.year() != previous.year());
        // Label text uses the Buddhist Era year (year + 543). For example, 5 March 2024 gives
        // "03/2567" in monthly mode and "2567" in yearly mode.
        if (first && (labels.isEmpty() || labels.last().first != int(i)))
            labels.append({int(i), yearly ? QString::number(day.day.year() + 543)
                                          : day.day.toString(QStringLiteral("MM/")) +
                                                QString::number(day.day.year() + 543)});
        previous = day.day;
    }
    barsWithCount(chart, QStringLiteral("รายได้สุทธิ (บาท)"), net, counts, labels, QStringLiteral("บาท"));
    return chart;
}

QChart* OwnerCharts::incomeByHour(const QList<HourIncome>& hours)
{
    QChart* chart = newChart(QStringLiteral("รายได้สุทธิตามชั่วโมงที่ชำระ"));
    QList<qreal> net;
    QList<qreal> counts;
    QList<std::pair<int, QString>> labels;
    for (const HourIncome& hour : hours) {
        net.append(hour.net.toDouble());
        counts.append(qreal(hour.count));
        // Each label sits at the value hour.hour and shows the hour in two digits, e.g. 9 shows as
        // "09".
        labels.append({hour.hour, QStringLiteral("%1").arg(hour.hour, 2, 10, QLatin1Char('0'))});
    }
    barsWithCount(chart, QStringLiteral("รายได้สุทธิ (บาท)"), net, counts, labels, QStringLiteral("บาท"));
    return chart;
}

QChart* OwnerCharts::stationUse(const QList<StationUse>& stations)
{
    QChart* chart = newChart(QStringLiteral("สัดส่วนเวลาที่ใช้งานของแต่ละเครื่อง"));
    auto* bars = new QBarSet(QStringLiteral("ร้อยละของเวลาในช่วง"));
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (qsizetype i = 0; i < stations.size(); ++i) {
        // share is a fraction and is shown in per cent, e.g. 0.375 becomes 37.5. Each station's
        // comId labels its bar at index i.
        bars->append(stations.at(i).share * 100);
        x->append(stations.at(i).comId, qreal(i));
    }
    auto* series = new QBarSeries;
    series->append(bars);
    chart->addSeries(series);
    x->setRange(-0.5, qMax<qreal>(stations.size(), 1) - 0.5);
    // Station labels are turned upright so that many stations fit along the bottom.
    x->setLabelsAngle(-90);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* share = new QValueAxis;
    share->setTitleText(QStringLiteral("ร้อยละ"));
    share->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(share, Qt::AlignLeft);
    series->attachAxis(share);
    QList<qreal> shares;
    // The per-cent values are gathered again so the left axis can be fitted to the same numbers
    // the bars show.
    for (const StationUse& station : stations)
        shares.append(station.share * 100);
    fitFromZero(share, shares);
    return chart;
}
