/*
 * Turns dates, durations and amounts into the program's texts and reads numbers back out of text.
 * Dates get a Gregorian yyyymmdd code or Thai dd/mm/yyyy text with 543 added to the year. Amounts
 * are rounded on their decimal digits through incrementDigits and groupThousands, never through
 * floating point. LeadingNumber and LeadingAmount share one prefix pattern.
 */
#include "base/formatting.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

QString fourDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0'));
}

// The leading number of a text: optional blanks and sign, digits, an optional point and digits.
QString leadingNumberText(const QString& text)
{
    // Matches "12", "-3." and ".5" but not a lone "."; "1,000" matches only its "1". The captured
    // group leaves out the leading blanks.
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))"));
    const auto match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Adds one to the last digit of a string of decimal digits, carrying to the left.
QString incrementDigits(QString digits)
{
    // "199" becomes "200"; "99" carries off the left end and becomes "100" through the final
    // prefix.
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) != QLatin1Char('9')) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

QString groupThousands(const QString& digits)
{
    QString grouped;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes before each digit that has a multiple of three digits to its right:
        // "1234567" gives "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += digits.at(i);
    }
    return grouped;
}

} // namespace

QString DateToCode(QDate date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QString DateToThaiText(QDate date)
{
    return date.toString(QStringLiteral("dd/MM/")) + fourDigits(date.year() + 543);
}

QString DateCodeToThaiText(const QString& code)
{
    // The year is read from the first four characters; if they are not a number, the year counts
    // as 0 and shows as "0543".
    const qint64 year = qint64(LeadingNumber(code.left(4)));
    return code.right(2) + QLatin1Char('/') + code.mid(4, 2) + QLatin1Char('/') + fourDigits(year + 543);
}

QString MinutesToTimeText(qint64 minutes)
{
    if (minutes <= 0)
        return {};
    // right(2) keeps the last two hour digits: 1500 minutes shows as "25.00", but 6000 minutes
    // (100 hours) shows as "00.00".
    const QString hours = QStringLiteral("%1").arg(minutes / 60, 2, 10, QLatin1Char('0')).right(2);
    return hours + QLatin1Char('.') + QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString MinutesInWords(qint64 minutes)
{
    minutes = std::max<qint64>(minutes, 0);
    QStringList parts;
    if (minutes >= 60)
        parts << QStringLiteral("%1 ชม.").arg(minutes / 60);
    // Minutes show when there is a remainder or the whole duration is zero, so 120 gives only "2
    // ชม." and 0 gives "0 นาที".
    if (minutes % 60 != 0 || minutes == 0)
        parts << QStringLiteral("%1 นาที").arg(minutes % 60);
    return parts.join(QLatin1Char(' '));
}

QString FormatAmount(const QString& value, bool withThousands, int& decimals)
{
    if (decimals < 1)
        decimals = 0;
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?)([\\d,]*)(?:\\.(\\d*))?\\s*$"));
    const auto match = number.match(value);
    // Commas anywhere in the whole part are dropped, so "1,2,3" reads as 123.
    QString whole = match.captured(2).remove(QLatin1Char(','));
    QString fraction = match.captured(3);
    if (!match.hasMatch() || (whole.isEmpty() && fraction.isEmpty()))
        return value;

    // Round half away from zero on the decimal digits themselves, so no binary error creeps in.
    const bool roundUp = fraction.size() > decimals && fraction.at(decimals) >= QLatin1Char('5');
    fraction = fraction.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    if (roundUp) {
        // The carry runs through whole and fraction as one digit string: "9.995" at 2 decimals
        // bumps "999" to "1000", which splits into "10" and "00".
        const QString bumped = incrementDigits(whole + fraction);
        whole = bumped.left(bumped.size() - decimals);
        fraction = bumped.right(decimals);
    }
    // Leading zeros go, but one digit always stays: "007" becomes "7" and "000" becomes "0".
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);

    // A negative value that rounds to zero, such as "-0.001" at 2 decimals, loses its sign.
    const bool isZero = whole == QLatin1String("0") && fraction.count(QLatin1Char('0')) == fraction.size();
    QString result = withThousands ? groupThousands(whole) : whole;
    if (decimals > 0)
        result += QLatin1Char('.') + fraction;
    return match.captured(1) == QLatin1String("-") && !isZero ? QLatin1Char('-') + result : result;
}

QString FormatAmount(Money value, bool withThousands, int decimals)
{
    return FormatAmount(value.toPlainString(), withThousands, decimals);
}

double LeadingNumber(const QString& text)
{
    const QString prefix = leadingNumberText(text);
    return prefix.isEmpty() ? 0.0 : prefix.toDouble();
}

Money LeadingAmount(const QString& text)
{
    QString prefix = leadingNumberText(text);
    if (prefix.startsWith(QLatin1Char('+')))
        prefix.remove(0, 1);
    if (prefix.endsWith(QLatin1Char('.')))
        prefix.chop(1);
    // Anything Money::parse refuses gives zero, for example more than 14 whole digits.
    return Money::parse(prefix).value_or(Money());
}

qint64 MinutesElapsed(const QDateTime& from, const QDateTime& to)
{
    const auto toMinute = [](const QDateTime& moment) {
        // Count in local wall-clock minutes, as the check-in and check-out texts are stored.
        const QDate date = moment.date();
        const QTime time = moment.time();
        // Julian day times 1440 plus the minute of the day gives a running minute count, so the
        // difference crosses midnight: 23:59 to 00:01 the next day gives 2.
        return date.toJulianDay() * 1440 + time.hour() * 60 + time.minute();
    };
    return toMinute(to) - toMinute(from);
}

QString TimeOfDayText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("HH.mm"));
}

QString ThaiDateTimeText(const QDateTime& moment)
{
    return DateToThaiText(moment.date()) + QLatin1Char(' ') + TimeOfDayText(moment);
}
