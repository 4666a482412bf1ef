#pragma once

#include "base/money.h"
#include "domain/rentals.h"
#include "paper/rollsheet.h"

#include <QDateTime>
#include <QString>

#include <optional>

class Connection;

// What a receipt tells about one paid rental.
struct ReceiptData {
    QString cafeName;
    QString cafeAddress;
    QString stmId;
    QString comId;
    QString custId;
    QString custName;
    QDateTime checkIn;
    QDateTime checkOut;
    qint64 minutes = 0;
    Money rent;
    Money discount;
    Money net;
    PaymentMethod paidBy = PaymentMethod::Cash;
};

// The paid rental under this statement number, with the shop's name and address and how it was
// paid; nothing when there is no such statement.
std::optional<ReceiptData> ReadReceiptData(Connection& db, const QString& stmId);

// A receipt laid out on a roll of paper, one page of positioned texts and rules in twips as the
// reports' pages are. It records a payment made: it says how it was paid and never offers a way to
// pay. A copy (printed again later) says so under its title.
using Receipt = RollSheet;

// 58 or 80 mm rolls.
Receipt BuildReceipt(const ReceiptData& data, int paperMillimetres, bool copy = false);

// The day of payment in Thai with the Buddhist-era year: "21 กันยายน 2548".
QString ThaiLongDate(QDate date);

// "100.00 บาท".
QString ReceiptAmountText(Money amount);

// One paid rental in the list to print a receipt again from.
struct ReceiptListing {
    QString stmId;
    QString comId;
    QString custId;
    QString custName;
    QDateTime checkOut;
    Money net;
};

// The statements of a day, newest first.
QList<ReceiptListing> ReceiptsOfDay(Connection& db, QDate day);
