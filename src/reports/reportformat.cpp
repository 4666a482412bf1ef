/*
 * Turns a database value into a report cell's text according to its ReportFormat: text and row
 * numbers are trimmed, moments print in fixed day-first patterns, and amounts go through
 * FormatAmount.
 */
#include "reports/reportformat.h"

#include "common/formatting.h"
#include "common/money.h"
#include "data/dbvalues.h"

namespace {

QString momentText(const QVariant& value, const QString& pattern)
{
    // A null value and one that fromDbMoment can't make valid both print as empty text.
    if (value.isNull())
        return {};
    const QDateTime moment = fromDbMoment(value);
    return moment.isValid() ? moment.toString(pattern) : QString();
}

} // namespace

QString FormatReportValue(const QVariant& value, ReportFormat format)
{
    switch (format) {
    case ReportFormat::Text:
    case ReportFormat::RowNumber:
        return trimmedText(value);
    case ReportFormat::Date:
        return momentText(value, QStringLiteral("dd/MM/yyyy"));
    case ReportFormat::DateTime:
        return momentText(value, QStringLiteral("dd/MM/yyyy HH.mm"));
    case ReportFormat::Time:
        return momentText(value, QStringLiteral("HH.mm"));
    case ReportFormat::Amount:
        return FormatAmount(Money::fromVariant(value), true, 0);
    case ReportFormat::AmountBlank: {
        // Rounded first: an amount under half a baht prints nothing, as a zero does.
        const QString text = FormatAmount(Money::fromVariant(value), true, 0);
        return text == QLatin1String("0") ? QString() : text;
    }
    }
    // Reached for a format value that no case names.
    return {};
}
