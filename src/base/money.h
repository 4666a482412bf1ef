#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <compare>
#include <optional>

// An amount of baht held exactly as a count of ten-thousandths. There is deliberately no
// constructor from double: every conversion from a floating value names its rounding.
class Money
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { return Money(units); }
    static constexpr Money fromBaht(qint64 baht) { return Money(baht * Scale); }
    // The most the operator may type as an amount: 99,999,999,999.99. Up to it an amount has at
    // most fifteen significant digits, even with four decimals, so it comes back unchanged from a
    // SQLite NUMERIC column, which keeps a fraction as a double.
    static constexpr Money largestTyped() { return Money(99'999'999'999 * Scale + 9900); }
    // Rounds to four places, a half going to the even neighbour (currency conversion).
    static Money fromDoubleHalfEven(double value);
    // Reads a value stored in an amount column (integer, real or decimal text); null gives 0.
    static Money fromVariant(const QVariant& value);
    // Exact decimal text such as "12", "-3.5" or "0.0001"; anything else gives nothing.
    static std::optional<Money> parse(const QString& text);

    constexpr qint64 units() const { return m_units; }
    constexpr qint64 wholeBaht() const { return m_units / Scale; } // truncated towards zero
    constexpr bool hasFraction() const { return m_units % Scale != 0; }
    double toDouble() const { return double(m_units) / Scale; }

    // Any started baht counts in full: 31.6667 gives 32; whole and negative values are kept.
    Money raisedToWholeBaht() const;

    // Plain number text without thousands separators or trailing zeros: 27, 29.5, -3, 31.6667.
    QString toPlainString() const;
    // The value to bind into an amount column.
    QVariant toVariant() const { return toPlainString(); }

    constexpr Money operator+(Money o) const { return Money(m_units + o.m_units); }
    constexpr Money operator-(Money o) const { return Money(m_units - o.m_units); }
    constexpr Money& operator+=(Money o)
    {
        m_units += o.m_units;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(qint64 units) : m_units(units) {}
    qint64 m_units = 0;
};

QDebug operator<<(QDebug debug, Money money);
