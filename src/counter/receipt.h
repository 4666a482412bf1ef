#pragma once

#include "common/money.h"
#include "reports/reportlayout.h"
#include "reports/reportpage.h"

#include <QDateTime>
#include <QRect>
#include <QString>

#include <optional>

class QPagedPaintDevice;
class QPainter;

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
    QString promptPayId; // empty: no QR
};

// The paid rental under this statement number, with the shop's name, address and PromptPay ID;
// nothing when there is no such statement.
std::optional<ReceiptData> ReadReceiptData(const QString& stmId);

// A receipt laid out for a roll of paper: one page of positioned texts, rules and the PromptPay QR
// code (the image item "imgPromptPay") in twips, as the reports' pages are; qrBox is the code's
// box (empty when there is none).
struct Receipt {
    ReportPaper paper; // the roll's width, the receipt's length
    ReportPage page;
    QRect qrBox;
    QString qrPayload;

    int printableWidth() const { return paper.width - 2 * paper.leftMargin; }
};

// 58 or 80 mm rolls.
Receipt BuildReceipt(const ReceiptData& data, int paperMillimetres);

// The day of payment in Thai with the Buddhist-era year: "21 กันยายน 2548".
QString ThaiLongDate(QDate date);

// Paints the receipt with the painter's unit the twip and its origin the paper's corner.
void PaintReceipt(QPainter& painter, const Receipt& receipt);
// Paints the receipt on one page of a printer or PDF writer set to its paper. False when the
// device could not be painted on.
bool PaintReceipt(QPagedPaintDevice& device, const Receipt& receipt);

// Writes the receipt as a one-page PDF of the roll's size through the reports' PDF writer (faces
// embedded, Thai text extractable as laid out). The file is replaced only when complete; on
// failure `error` says why.
bool SaveReceiptPdf(const Receipt& receipt, const QString& title, const QString& path,
                    QString* error = nullptr);
