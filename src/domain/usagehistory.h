#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// The paid rentals of one customer code, in statement-number order, each as the nine texts of a
// history row: date, station, time in, time out, time used, rent, discount, net, and who took the
// payment (empty in a shop without accounts). Codes compare
// without regard to Latin case, an exact match first.
QList<QStringList> ReadUsageHistory(Connection& db, const QString& custId);
// The statement numbers of the same rows, in the same order.
QStringList UsageHistoryStatementIds(Connection& db, const QString& custId);
