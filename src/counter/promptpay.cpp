/*
 * Checks a typed PromptPay ID and builds the QR payment text from it. The text is a chain of
 * tag-length-value fields, with nested objects built by the same helper, and it ends with a
 * four-hex-digit checksum that crc16 computes over everything before it, the checksum's own tag
 * included.
 */
#include "counter/promptpay.h"

#include "common/formatting.h"

namespace {

// One data object: two-digit tag, two-digit length, value.
QString field(const char* tag, const QString& value)
{
    // The length is the value's count of characters, zero-padded to two digits; for example
    // field("00", "01") gives "000201".
    return QLatin1String(tag) + QStringLiteral("%1").arg(value.size(), 2, 10, QLatin1Char('0')) + value;
}

} // namespace

std::optional<QString> PromptPay::normalizedId(const QString& typed)
{
    QString id = typed;
    id.remove(QLatin1Char('-'));
    id.remove(QLatin1Char(' '));
    id = id.trimmed();
    // An empty result, not nullopt, means no ID was typed.
    if (id.isEmpty())
        return QString();
    for (const QChar c : id) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    // Only these are accepted: ten digits starting with 0, or 13 or 15 digits. For example
    // "081-234-5678" becomes "0812345678".
    const bool mobile = id.size() == 10 && id.front() == QLatin1Char('0');
    if (!mobile && id.size() != 13 && id.size() != 15)
        return std::nullopt;
    return id;
}

QString PromptPay::payload(const QString& id, Money amount)
{
    QString proxy;
    // This relies on an ID already normalized. A mobile's leading 0 is dropped after 0066, so
    // "0812345678" gives "0066812345678". Any length other than 10 or 13 takes tag 03.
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
    return text + QStringLiteral("%1").arg(crc16(text.toLatin1()), 4, 16, QLatin1Char('0')).toUpper();
}

quint16 PromptPay::crc16(const QByteArray& data)
{
    // Bits are taken most significant first from an all-ones start, with polynomial 0x1021 and no
    // final inversion.
    quint16 crc = 0xFFFF;
    for (const char byte : data) {
        crc ^= quint16(quint8(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}
