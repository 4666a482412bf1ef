#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

// Moments are stored as local "yyyy-MM-dd HH:mm:ss" texts and dates as "yyyy-MM-dd": both sort as
// text in the order of time.
QString toDbMoment(const QDateTime& moment);

// The parts of a stored moment ("yyyy-MM-dd HH:mm:ss", without seconds, or a date alone), read straight from the
// text: listings and the minute check read many of them, and the general date parser costs more
// than everything else they do. Nothing for a text of another shape or an impossible date.
struct StoredMoment
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    QDateTime toDateTime() const;
};
std::optional<StoredMoment> readStoredMoment(QStringView text);

QDateTime fromDbMoment(const QVariant& value);
QString toDbDate(QDate date);
QDate fromDbDate(const QVariant& value);
// A stored text with its blanks removed; null reads as empty.
QString trimmedText(const QVariant& value);
