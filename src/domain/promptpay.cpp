/*
 * Checks a typed PromptPay ID and builds the payload a banking app scans. refusal strips dashes
 * and blanks, then accepts an empty text, a 10-digit mobile beginning 06, 08 or 09, a 13-digit ID
 * whose check digit holds, or any 15 digits. normalizedId gives the stripped text only when
 * refusal accepts it. payload expects such a non-empty ID and ends with a CRC-16 of all the text
 * before it.
 */
#include "domain/promptpay.h"

#include "base/formatting.h"

namespace {

// One data object: two-digit tag, two-digit length, value.
QString field(const char* tag, const QString& value)
{
    // Example: tag "53" with value "764" gives "5303764".
    return QLatin1String(tag) + QStringLiteral("%1").arg(value.size(), 2, 10, QLatin1Char('0')) + value;
}

QString withoutSeparators(const QString& typed)
{
    QString id = typed;
    id.remove(QLatin1Char('-'));
    id.remove(QLatin1Char(' '));
    return id.trimmed();
}

// The Thai identification number (citizens, and companies' tax numbers alike): the first twelve
// digits weighted 13 down to 2, and the last digit (11 - sum mod 11) mod 10.
bool checkDigitHolds(const QString& id)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += id.at(i).digitValue() * (13 - i);
    // A sum with remainder 1 needs a last digit of 0, and a remainder of 0 needs 1, since (11 - 0)
    // % 10 is 1.
    return (11 - sum % 11) % 10 == id.at(12).digitValue();
}

} // namespace

QString PromptPay::refusal(const QString& typed)
{
    const QString id = withoutSeparators(typed);
    if (id.isEmpty())
        return QString();
    for (const QChar c : id) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return AcceptedForms;
    }
    // Ten digits starting with 0 are judged only as a mobile, so a bad prefix gets NotAMobile
    // rather than AcceptedForms.
    if (id.size() == 10 && id.front() == QLatin1Char('0')) {
        const QChar second = id.at(1);
        return second == QLatin1Char('6') || second == QLatin1Char('8') || second == QLatin1Char('9')
                   ? QString()
                   : NotAMobile;
    }
    if (id.size() == 13)
        return checkDigitHolds(id) ? QString() : WrongCheckDigit;
    return id.size() == 15 ? QString() : AcceptedForms;
}

std::optional<QString> PromptPay::normalizedId(const QString& typed)
{
    if (!refusal(typed).isEmpty())
        return std::nullopt;
    return withoutSeparators(typed);
}

QString PromptPay::payload(const QString& id, Money amount)
{
    QString proxy;
    if (id.size() == 10)
        proxy = field("01", QStringLiteral("0066") + id.mid(1)); // mobile, with the country code
    else if (id.size() == 13)
        proxy = field("02", id);
    else
        proxy = field("03", id);
    QString text = field("00", QStringLiteral("01")) + field("01", QStringLiteral("12")) +
                   field("29", field("00", QStringLiteral("A000000677010111")) + proxy) +
                   field("53", QStringLiteral("764")) + field("54", FormatAmount(amount, false, 2)) +
                   field("58", QStringLiteral("TH")) + QStringLiteral("6304");
    // The CRC covers the text through its own tag and length "6304". It is written as four
    // upper-case hex digits, zero-padded.
    return text + QStringLiteral("%1").arg(crc16(text.toLatin1()), 4, 16, QLatin1Char('0')).toUpper();
}

quint16 PromptPay::crc16(const QByteArray& data)
{
    quint16 crc = 0xFFFF;
    for (const char byte : data) {
        crc ^= quint16(quint8(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}
