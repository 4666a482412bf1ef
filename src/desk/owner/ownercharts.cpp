#include "desk/owner/ownercharts.h"

#include "base/formatting.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QLineSeries>
#include <QLocale>
#include <QValueAxis>

namespace {

// A label the bottom axis may show. Labels are kept by their number: every second, fifth, … so
// that what is shown falls on round numbers (com-05, com-10; every third month from January).
struct Label {
    qreal position;
    QString text;
    int number;
    bool operator==(const Label&) const = default;
};
using Labels = QList<Label>;

const QLocale& thaiLocale()
{
    static const QLocale locale(QLocale::Thai, QLocale::Thailand);
    return locale;
}

// Keeps the labels along the bottom to as many as the plot's width shows whole: the axis gives
// each label an equal share of its width, and a label that does not fit its share is cut to
// "..." (on its side, "⋮"). So the labels whose number is a multiple of a step are shown, the
// smallest of `steps` (doubled past the last) whose labels fit their shares and stand clear of
// each other.
class BottomLabels : public QObject
{
public:
    BottomLabels(QChart* chart, QCategoryAxis* axis, Labels candidates, QList<int> steps)
        : QObject(chart), m_axis(axis), m_candidates(std::move(candidates)), m_steps(std::move(steps))
    {
        show(m_candidates);
        connect(chart, &QChart::plotAreaChanged, this, &BottomLabels::fit);
    }

private:
    void fit(const QRectF& plot)
    {
        const qreal span = m_axis->max() - m_axis->min();
        if (m_candidates.isEmpty() || span <= 0 || plot.width() <= 0)
            return;
        const QFontMetricsF metrics(m_axis->labelsFont());
        // Room for the axis' padding on both sides of a label, and a blank between two.
        const qreal padding = 4 * metrics.averageCharWidth();
        const qreal perUnit = plot.width() / span;
        // A label reaching past either end of the axis is not drawn at all.
        Labels inside;
        qreal widest = 0;
        for (const Label& candidate : m_candidates) {
            const qreal half = (metrics.horizontalAdvance(candidate.text) + padding) / 2;
            if ((candidate.position - m_axis->min()) * perUnit >= half &&
                (m_axis->max() - candidate.position) * perUnit >= half) {
                inside << candidate;
                widest = qMax(widest, 2 * half);
            }
        }
        for (qsizetype i = 0; i < m_steps.size() + 32; ++i) {
            const qint64 step =
                i < m_steps.size() ? m_steps.at(i) : qint64(m_steps.last()) << (i - m_steps.size() + 1);
            Labels shown;
            for (const Label& label : inside) {
                if (label.number % step == 0)
                    shown << label;
            }
            bool fits = shown.size() < 2 || plot.width() / qreal(shown.size() + 1) >= widest;
            for (qsizetype k = 1; fits && k < shown.size(); ++k)
                fits = (shown.at(k).position - shown.at(k - 1).position) * perUnit >= widest;
            if (fits || shown.size() < 2) {
                show(shown);
                return;
            }
        }
    }

    void show(const Labels& labels)
    {
        if (labels == m_shown)
            return;
        m_shown = labels;
        for (const QString& label : m_axis->categoriesLabels())
            m_axis->remove(label);
        for (const Label& label : labels)
            m_axis->append(label.text, label.position);
    }

    QCategoryAxis* m_axis;
    Labels m_candidates;
    QList<int> m_steps;
    Labels m_shown;
};

// From 0 to a little above the largest value (1 when there is nothing), on round numbers.
void fitFromZero(QValueAxis* axis, const QList<qreal>& values)
{
    qreal top = 0;
    for (const qreal value : values)
        top = qMax(top, value);
    axis->setRange(0, top > 0 ? top * 1.05 : 1);
    axis->applyNiceNumbers();
}

QChart* newChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // Whole numbers with thousands separators: "12,500".
    chart->setLocale(thaiLocale());
    chart->setLocalizeNumbers(true);
    return chart;
}

// The axis along the bottom over positions 0 .. count-1, titled, with labels at the candidates'
// positions as far as they fit.
QCategoryAxis* bottomAxis(QChart* chart, qsizetype count, const QString& title, Labels candidates,
                          QList<int> steps)
{
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setRange(-0.5, qMax<qreal>(count, 1) - 0.5);
    x->setTitleText(title);
    chart->addAxis(x, Qt::AlignBottom);
    new BottomLabels(chart, x, std::move(candidates), std::move(steps));
    return x;
}

// A value axis whose labels take the colour of what it measures: the units are named in the
// legend, and no text is turned on its side.
QValueAxis* valueAxis(QChart* chart, Qt::Alignment side, const QColor& colour)
{
    auto* axis = new QValueAxis;
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->setLabelsColor(colour.darker(140));
    chart->addAxis(axis, side);
    return axis;
}

// Bars of `values` at 0 .. n-1 with a count line over them on a right-hand axis.
void barsWithCount(QChart* chart, const QList<qreal>& values, const QList<qreal>& counts,
                   const QString& xTitle, Labels labels, QList<int> steps)
{
    auto* bars = new QBarSet(QStringLiteral("รายได้สุทธิ (บาท)"));
    bars->append(values);
    auto* series = new QBarSeries;
    series->append(bars);
    series->setBarWidth(values.size() > 60 ? 1.0 : 0.7);
    chart->addSeries(series);
    auto* line = new QLineSeries;
    line->setName(QStringLiteral("จำนวนรายการ"));
    QList<QPointF> points;
    points.reserve(counts.size());
    for (qsizetype i = 0; i < counts.size(); ++i)
        points.append(QPointF(qreal(i), counts.at(i)));
    line->replace(points);
    chart->addSeries(line);

    QCategoryAxis* x = bottomAxis(chart, values.size(), xTitle, std::move(labels), std::move(steps));
    series->attachAxis(x);
    line->attachAxis(x);
    QValueAxis* money = valueAxis(chart, Qt::AlignLeft, bars->color());
    series->attachAxis(money);
    QValueAxis* count = valueAxis(chart, Qt::AlignRight, line->color());
    line->attachAxis(count);
    fitFromZero(money, values);
    fitFromZero(count, counts);
}

QString buddhistYear(QDate day)
{
    return QString::number(day.year() + 543);
}

} // namespace

QChart* OwnerCharts::incomeByDay(const QList<DayIncome>& days)
{
    QChart* chart = newChart(QStringLiteral("รายได้สุทธิรายวัน"));
    QList<qreal> net;
    QList<qreal> counts;
    net.reserve(days.size());
    counts.reserve(days.size());
    // A label for each day over a few weeks, for each month's first bar over up to two years, for
    // each year's beyond.
    enum { Days, Months, Years } unit = Days;
    if (!days.isEmpty()) {
        const qint64 span = days.first().day.daysTo(days.last().day);
        unit = span > 2 * 366 ? Years : span > 62 ? Months : Days;
    }
    Labels labels;
    QDate previous;
    for (qsizetype i = 0; i < days.size(); ++i) {
        const QDate day = days.at(i).day;
        net.append(days.at(i).net.toDouble());
        counts.append(qreal(days.at(i).count));
        const bool newYear = !previous.isValid() || day.year() != previous.year();
        if (unit == Days)
            labels.append(
                {qreal(i), day.toString(QStringLiteral("dd/MM")), int(days.first().day.daysTo(day))});
        else if (unit == Months && (newYear || day.month() != previous.month()))
            labels.append({qreal(i),
                           thaiLocale().monthName(day.month(), QLocale::ShortFormat) + QLatin1Char(' ') +
                               buddhistYear(day),
                           day.year() * 12 + day.month() - 1});
        else if (unit == Years && newYear)
            labels.append({qreal(i), buddhistYear(day), day.year() + 543});
        previous = day;
    }
    const QList<int> steps = unit == Days     ? QList<int>{1, 2, 7, 14}
                             : unit == Months ? QList<int>{1, 2, 3, 6, 12}
                                              : QList<int>{1, 2, 5, 10};
    barsWithCount(chart, net, counts, QStringLiteral("วันที่"), labels, steps);
    return chart;
}

QChart* OwnerCharts::incomeByHour(const QList<HourIncome>& hours, const QString& title)
{
    QChart* chart = newChart(title.isEmpty() ? QStringLiteral("รายได้สุทธิตามชั่วโมงที่ชำระ") : title);
    QList<qreal> net;
    QList<qreal> counts;
    Labels labels;
    for (const HourIncome& hour : hours) {
        net.append(hour.net.toDouble());
        counts.append(qreal(hour.count));
        labels.append(
            {qreal(hour.hour), QStringLiteral("%1").arg(hour.hour, 2, 10, QLatin1Char('0')), hour.hour});
    }
    barsWithCount(chart, net, counts, QStringLiteral("ชั่วโมงที่ชำระ (นาฬิกา)"), labels, {1, 2, 3, 6, 12});
    return chart;
}

QChart* OwnerCharts::stationUse(const QList<StationUse>& stations)
{
    QChart* chart = newChart(QStringLiteral("สัดส่วนเวลาที่ใช้งานของแต่ละเครื่อง"));
    auto* bars = new QBarSet(QStringLiteral("ร้อยละของเวลาในช่วง"));
    Labels labels;
    QList<qreal> shares;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        shares.append(stations.at(i).share * 100);
        bool numbered = false;
        const int number = stations.at(i).comId.toInt(&numbered);
        labels.append(
            {qreal(i), QStringLiteral("com-") + stations.at(i).comId, numbered ? number : int(i) + 1});
    }
    bars->append(shares);
    // Over the whole range is no real use: it is marked, and the window says why.
    bars->setSelectedColor(QColor(0xc6, 0x28, 0x28));
    for (qsizetype i = 0; i < shares.size(); ++i) {
        if (shares.at(i) > 100)
            bars->selectBar(int(i));
    }
    auto* series = new QBarSeries;
    series->append(bars);
    chart->addSeries(series);
    series->attachAxis(bottomAxis(chart, stations.size(), QStringLiteral("เครื่อง"), labels, {1, 2, 5, 10}));
    QValueAxis* share = valueAxis(chart, Qt::AlignLeft, bars->color());
    series->attachAxis(share);
    fitFromZero(share, shares);
    return chart;
}

QStringList OwnerCharts::stationUseNotes(const QList<StationUse>& stations)
{
    QStringList over;
    for (const StationUse& station : stations) {
        if (station.share > 1)
            over << QStringLiteral("com-%1 ร้อยละ %2").arg(station.comId).arg(qRound(station.share * 100));
    }
    if (over.isEmpty())
        return {};
    QStringList notes{QStringLiteral("เครื่องที่ใช้งานเกินร้อยละ 100 ของเวลาในช่วง (แถบสีแดง) "
                                     "มีรายการเช่าที่เวลาซ้อนกันในข้อมูล:")};
    // A few to a line, so that a long list still reads at the foot of a page.
    for (qsizetype i = 0; i < over.size(); i += 8)
        notes << over.mid(i, 8).join(QStringLiteral(", "));
    return notes;
}
