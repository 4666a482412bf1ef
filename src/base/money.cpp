/*
 * Converts to and from Money's count of ten-thousandths. Doubles are rounded half-even. Stored
 * column values are read by their type. Decimal text is read digit by digit, so no binary error
 * enters. toPlainString gives the text that toVariant binds and that FormatAmount reads.
 */
#include "base/money.h"

#include <QDebug>
#include <QRegularExpression>

#include <cfenv>
#include <cmath>

Money Money::fromDoubleHalfEven(double value)
{
    // The rounding mode is process-wide, so the caller's mode is put back after this one rounding;
    // with ties to even, 2.5 units go to 2 and 3.5 to 4.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST); // ties to even
    const double scaled = std::nearbyint(value * double(Scale));
    std::fesetround(previous);
    return Money(qint64(scaled));
}

Money Money::fromVariant(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromBaht(value.toLongLong());
    case QMetaType::Double:
        return fromDoubleHalfEven(value.toDouble());
    default:
        if (const auto parsed = parse(value.toString().trimmed()))
            return *parsed;
        return fromDoubleHalfEven(value.toDouble());
    }
}

std::optional<Money> Money::parse(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch() || (match.capturedLength(2) == 0 && match.capturedLength(3) == 0))
        return std::nullopt;
    const QString whole = match.captured(2);
    QString fraction = match.captured(3);
    // More than 14 whole digits are refused, which keeps whole times Scale well inside qint64.
    if (whole.size() > 14)
        return std::nullopt;
    // Digits beyond the fourth place are rounded half-even, as a currency conversion does.
    bool roundUp = false;
    if (fraction.size() > 4) {
        const QString rest = fraction.mid(4);
        const QChar first = rest.at(0);
        // An exact half rounds to the even fourth digit: "0.00015" gives 2 units, "0.00025" gives
        // 2, and "0.000251" gives 3 because it is past the half.
        const bool exactHalf = first == QLatin1Char('5') && rest.mid(1).count(QLatin1Char('0')) == rest.size() - 1;
        const int lastKept = fraction.at(3).digitValue();
        roundUp = first > QLatin1Char('5') || (first == QLatin1Char('5') && (!exactHalf || lastKept % 2 == 1));
        fraction.truncate(4);
    }
    qint64 units = whole.isEmpty() ? 0 : whole.toLongLong() * Scale;
    units += fraction.leftJustified(4, QLatin1Char('0')).toLongLong();
    if (roundUp)
        ++units;
    return Money(match.captured(1) == QLatin1String("-") ? -units : units);
}

Money Money::raisedToWholeBaht() const
{
    const Money whole = fromBaht(wholeBaht());
    // For -1.5 the truncated whole, -1, lies above the value, so the value is kept as it is.
    return whole < *this ? fromBaht(wholeBaht() + 1) : *this;
}

QString Money::toPlainString() const
{
    const qint64 magnitude = m_units < 0 ? -m_units : m_units;
    QString text = QString::number(magnitude / Scale);
    if (const qint64 fraction = magnitude % Scale) {
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return m_units < 0 ? QLatin1Char('-') + text : text;
}

QDebug operator<<(QDebug debug, Money money)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Money(" << money.toPlainString() << ')';
    return debug;
}
