#pragma once

#include <QString>
#include <QVariant>

// How a report box turns its stored value into text.
enum class ReportFormat {
    Text,        // as stored, trimmed
    Date,        // "dd/MM/yyyy" of a moment: 21/09/2005 (Gregorian year, as stored)
    DateTime,    // "dd/mm/yyyy hh.nn": 21/09/2005 14.05
    Time,        // "hh.nn": 14.05
    Amount,      // "#,###,##0": whole baht with separators, 0 shows as 0
    AmountBlank, // "#,###,###": the same, but 0 shows nothing
    RowNumber,   // the report's own row counter, not the stored value
};

// The text of a stored value in the given format. A moment that cannot be read shows nothing.
QString FormatReportValue(const QVariant& value, ReportFormat format);
