#pragma once

#include "base/money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class Connection;

// The cash-up of a shift: what was taken since the last cash-up, split by how it was paid, the
// discounts and cancellations the owner checks the drawer against, and what was counted. The
// shift is told by statement numbers, so a cash-up never changes or re-reads a statement of an
// earlier shift, and two cash-ups in the same second split nothing twice.

struct CashUpTotals {
    int count = 0;
    Money rent;
    Money discount;
    Money net;
};

// A discounted payment or a cancellation, as the owner checks it.
struct CashUpLine {
    QString stmId;
    QString comId;
    QDateTime time;
    Money amount; // the discount, or the cancelled rental's valued rent
};

struct CashUp {
    qint64 id = 0; // 0 until stored
    QDateTime time;
    QDateTime from; // the previous cash-up, or the shift's first statement; null for an empty first shift
    QString lastStmId;
    QString lastDelId;
    CashUpTotals cash;
    CashUpTotals promptPay;
    int discountCount = 0;
    int cancelledCount = 0;
    Money cancelledAmount;
    QList<CashUpLine> discounts;     // in statement order
    QList<CashUpLine> cancellations; // in statement order
    Money openingFloat;              // the change in the drawer when the shift began
    Money counted;
    Money difference; // counted less expected: negative when cash is missing
    QString note;
    // Who made it; their shift holds only their own payments and cancellations. Empty in a shop
    // without accounts, whose shift holds everyone's.
    QString operatorName;
    // The record's chain as it stood with this cash-up written (LogChain::shortCode): kept on
    // paper, it shows any later rewrite of the history up to here.
    QString bookHead;

    CashUpTotals paid() const;
    Money expectedCash() const { return openingFloat + cash.net; }
};

// Whose shift the cash-up closes and when it began, as the window and the sheet say it:
// "กะของ สมชาย เริ่มกะ 21/09/2548 09.00"; everyone's in a shop without accounts.
QString ShiftOwnerText(const CashUp& cashUp);

namespace CashUpText {
inline const QString NotANumber = QStringLiteral("จำนวนเงินที่นับได้ต้องเป็นตัวเลข");
inline const QString Negative = QStringLiteral("จำนวนเงินที่นับได้ต้องไม่ติดลบ");
inline const QString TooManyDecimals = QStringLiteral("จำนวนเงินที่นับได้มีทศนิยมได้ไม่เกิน 2 ตำแหน่ง");
inline const QString TooLarge = QStringLiteral("จำนวนเงินที่นับได้ต้องไม่เกิน 99,999,999,999.99 บาท");
inline const QString FloatNotANumber = QStringLiteral("เงินทอนตั้งต้นต้องเป็นตัวเลข");
inline const QString FloatNegative = QStringLiteral("เงินทอนตั้งต้นต้องไม่ติดลบ");
inline const QString FloatTooManyDecimals = QStringLiteral("เงินทอนตั้งต้นมีทศนิยมได้ไม่เกิน 2 ตำแหน่ง");
inline const QString FloatTooLarge = QStringLiteral("เงินทอนตั้งต้นต้องไม่เกิน 99,999,999,999.99 บาท");
} // namespace CashUpText

// The cash counted as typed: digits with an optional "." and at most two decimals, up to
// Money::largestTyped(); commas as thousands separators are allowed. Gives the amount, or the
// operator's message in `error`.
std::optional<Money> ReadCountedCash(const QString& text, QString* error);
// The opening float as typed, read by the same rules, with its own messages.
std::optional<Money> ReadOpeningFloat(const QString& text, QString* error);

// The shift still open at `now` for the connection's operator, with its lines; nothing is written. Its
// opening float is proposed as what the last cash-up left in the drawer: the cash counted then.
CashUp ReadOpenShift(Connection& db, const QDateTime& now);

// Closes the open shift: reads it and stores the cash-up with the opening float, the counted cash
// and the note, in one transaction. Gives the stored cash-up.
CashUp RecordCashUp(Connection& db, const QDateTime& now, Money openingFloat, Money counted,
                    const QString& note);

// The figures of a cash-up as its record row keeps them beside the expected cash: labelled
// amounts, the counted cash first, that ReadCashUpRecord gives back exactly.
QString CashUpRecordText(const CashUp& cashUp);
struct RecordedCashUp {
    Money counted;
    Money difference;
    Money openingFloat;
    Money cashNet;
    Money promptPayNet;
    Money cancelledAmount;
};
std::optional<RecordedCashUp> ReadCashUpRecord(const QString& text);

// Stored cash-ups made on the days first .. last, in the order they were made; without lines.
QList<CashUp> ListCashUps(Connection& db, QDate first, QDate last);

// One stored cash-up with its lines read again from the statements of its shift (those purged
// since are missing from the lines, never from the totals).
std::optional<CashUp> ReadCashUp(Connection& db, qint64 id);
