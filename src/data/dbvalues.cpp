/*
 * Converts moments and dates to and from their stored text formats; an invalid value is written as
 * null text.
 */
#include "data/dbvalues.h"

namespace {
const QString MomentFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
} // namespace

QString toDbMoment(const QDateTime& moment)
{
    return moment.isValid() ? moment.toString(MomentFormat) : QString();
}

QDateTime fromDbMoment(const QVariant& value)
{
    const QString text = value.toString().trimmed();
    QDateTime moment = QDateTime::fromString(text, MomentFormat);
    // A text holding only a date, or anything after the seconds, falls back to its first ten
    // characters at midnight. Text that still can't be read gives an invalid moment.
    if (!moment.isValid())
        moment = QDateTime(QDate::fromString(text.left(10), DateFormat), QTime(0, 0));
    return moment;
}

QString toDbDate(QDate date)
{
    return date.isValid() ? date.toString(DateFormat) : QString();
}

QDate fromDbDate(const QVariant& value)
{
    return QDate::fromString(value.toString().trimmed().left(10), DateFormat);
}

QString trimmedText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString().trimmed();
}
