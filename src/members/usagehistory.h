#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The paid rentals of one customer code, in statement-number order, each as the eight texts of a
// history row: date, station, time in, time out, time used, rent, discount, net.
QList<QStringList> ReadUsageHistory(const QString& memId);
// The statement numbers of the same rows, in the same order.
QStringList UsageHistoryStatementIds(const QString& memId);
