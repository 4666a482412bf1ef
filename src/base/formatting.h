#pragma once

#include "base/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// The text forms of dates, durations and amounts that every window, statement and report shares.

// yyyymmdd with the Gregorian year: the form statement dates are stored and compared in.
QString DateToCode(QDate date);
// dd/mm/yyyy with the Buddhist-era year (Gregorian + 543).
QString DateToThaiText(QDate date);
// A date code shown as Thai date text; the day and month are copied as they stand, unchecked.
QString DateCodeToThaiText(const QString& code);
// hh.mm of a duration; empty for zero or less; hours keep only their last two digits.
QString MinutesToTimeText(qint64 minutes);
// A duration in words for the customer: "4 ชม. 19 นาที", "2 ชม.", "0 นาที".
QString MinutesInWords(qint64 minutes);
// The amount in text read with "," as thousands separator and "." as decimal point, rounded
// half away from zero to `decimals` places. A negative `decimals` is set to 0 in the caller.
// A text that is not a number comes back unchanged.
QString FormatAmount(const QString& value, bool withThousands, int& decimals);
inline QString FormatAmount(const QString& value, bool withThousands, int&& decimals)
{
    return FormatAmount(value, withThousands, decimals);
}
QString FormatAmount(Money value, bool withThousands, int decimals);

// The number a text begins with, read as far as it forms one: "12.5x" gives 12.5, "1,000"
// gives 1, "" gives 0. Leading blanks are skipped.
double LeadingNumber(const QString& text);
// The same prefix as an exact amount (rounded half-even beyond four places).
Money LeadingAmount(const QString& text);

// Whole minutes between two moments, counted on minute boundaries: seconds are dropped from both
// first, so 10:00:59 to 10:01:00 is one minute.
qint64 MinutesElapsed(const QDateTime& from, const QDateTime& to);

// "hh.mm", 24-hour clock.
QString TimeOfDayText(const QDateTime& moment);
// Thai date text, one blank, "hh.mm": how the station board shows a check-in.
QString ThaiDateTimeText(const QDateTime& moment);
