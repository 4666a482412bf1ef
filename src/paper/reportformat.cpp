#include "paper/reportformat.h"

#include "base/money.h"
#include "store/dbvalues.h"

#include <QDate>

#include <optional>

namespace {

QString twoDigits(int value)
{
    const QChar pair[2] = {QLatin1Char(char('0' + value / 10)), QLatin1Char(char('0' + value % 10))};
    return QString(pair, 2);
}

// Whole baht with "," between thousands, a half rounded away from zero: FormatAmount's result
// with separators and no decimals, without its text parsing (three amounts on every row).
QString wholeBahtText(Money amount)
{
    const qint64 units = amount.units();
    qint64 baht = ((units < 0 ? -units : units) + Money::Scale / 2) / Money::Scale;
    char buffer[32];
    int at = sizeof(buffer);
    int digitsWritten = 0;
    do {
        if (digitsWritten > 0 && digitsWritten % 3 == 0)
            buffer[--at] = ',';
        buffer[--at] = char('0' + baht % 10);
        baht /= 10;
        ++digitsWritten;
    } while (baht > 0);
    if (units < 0 && !(digitsWritten == 1 && buffer[at] == '0'))
        buffer[--at] = '-';
    return QString::fromLatin1(buffer + at, qsizetype(sizeof(buffer)) - at);
}

QString momentText(const QVariant& value, ReportFormat format)
{
    if (value.isNull())
        return {};
    // Straight from the stored text: a listing formats hundreds of thousands of moments.
    const std::optional<StoredMoment> m = readStoredMoment(value.toString());
    if (!m)
        return {};
    const QString time = twoDigits(m->hour) + QLatin1Char('.') + twoDigits(m->minute);
    if (format == ReportFormat::Time)
        return time;
    const QString date = twoDigits(m->day) + QLatin1Char('/') + twoDigits(m->month) + QLatin1Char('/') +
                         QStringLiteral("%1").arg(m->year, 4, 10, QLatin1Char('0'));
    return format == ReportFormat::Date ? date : date + QLatin1Char(' ') + time;
}

} // namespace

QString FormatReportValue(const QVariant& value, ReportFormat format)
{
    switch (format) {
    case ReportFormat::Text:
    case ReportFormat::RowNumber:
        return trimmedText(value);
    case ReportFormat::Date:
    case ReportFormat::DateTime:
    case ReportFormat::Time:
        return momentText(value, format);
    case ReportFormat::Amount:
        return wholeBahtText(Money::fromVariant(value));
    case ReportFormat::AmountBlank: {
        // Rounded first: an amount under half a baht prints nothing, as a zero does.
        const QString text = wholeBahtText(Money::fromVariant(value));
        return text == QLatin1String("0") ? QString() : text;
    }
    }
    return {};
}
