#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

// Moments are stored as local "yyyy-MM-dd HH:mm:ss" texts and dates as "yyyy-MM-dd": both sort as
// text in the order of time.
QString toDbMoment(const QDateTime& moment);
QDateTime fromDbMoment(const QVariant& value);
QString toDbDate(QDate date);
QDate fromDbDate(const QVariant& value);
// A stored text with its blanks removed; null reads as empty.
QString trimmedText(const QVariant& value);
