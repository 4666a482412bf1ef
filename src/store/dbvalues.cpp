/*
 * Converts moments and dates to and from the fixed texts the database stores, and reads stored
 * moments without the general date parser. toDbMoment and toDbDate format valid values and give a
 * null string for invalid ones. readStoredMoment checks the text's shape character by character,
 * reads the numbers with digits() and leaves impossible values to QDate and QTime to reject.
 * fromDbMoment builds on it, while fromDbDate parses only the first ten characters.
 */
#include "store/dbvalues.h"

namespace {
const QString MomentFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
} // namespace

QString toDbMoment(const QDateTime& moment)
{
    return moment.isValid() ? moment.toString(MomentFormat) : QString();
}

namespace {
// Reads `count` decimal digits from `from` on, for example "2024" gives 2024 and "20a4" gives -1.
// The caller must keep the range inside the text, because at() is not bounds-checked here.
int digits(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}
} // namespace

QDateTime StoredMoment::toDateTime() const
{
    // A date-only or seconds-less text leaves hour, minute or second at their default 0, so the
    // moment falls at midnight or on the whole minute.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

std::optional<StoredMoment> readStoredMoment(QStringView text)
{
    text = text.trimmed();
    // The shape test guards each at(): only lengths 10, 16 and 19 pass the checks below.
    if (text.size() < 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return std::nullopt;
    StoredMoment m;
    m.year = digits(text, 0, 4);
    m.month = digits(text, 5, 2);
    m.day = digits(text, 8, 2);
    // For example "2024-03-05 14:07" has 16 characters and keeps second 0, while a 17 or
    // 18-character text is rejected.
    if (text.size() >= 16 && text.at(10) == u' ' && text.at(13) == u':') {
        m.hour = digits(text, 11, 2);
        m.minute = digits(text, 14, 2);
        if (text.size() == 19 && text.at(16) == u':')
            m.second = digits(text, 17, 2);
        else if (text.size() != 16)
            return std::nullopt;
    } else if (text.size() != 10) {
        return std::nullopt;
    }
    // A non-digit gives -1, and the year test catches it because QDate accepts negative years. A
    // -1 month, day, hour, minute or second already fails isValid.
    if (m.year < 0 || !QDate::isValid(m.year, m.month, m.day) || !QTime::isValid(m.hour, m.minute, m.second))
        return std::nullopt;
    return m;
}

QDateTime fromDbMoment(const QVariant& value)
{
    const std::optional<StoredMoment> moment = readStoredMoment(value.toString());
    return moment ? moment->toDateTime() : QDateTime();
}

QString toDbDate(QDate date)
{
    return date.isValid() ? date.toString(DateFormat) : QString();
}

QDate fromDbDate(const QVariant& value)
{
    // left(10) drops any time part, so "2024-03-05 14:07:00" reads as the date alone. Any other
    // text gives an invalid QDate.
    return QDate::fromString(value.toString().trimmed().left(10), DateFormat);
}

QString trimmedText(const QVariant& value)
{
    // A null value gives an empty string instead of the text a null converts to.
    return value.isNull() ? QString() : value.toString().trimmed();
}
