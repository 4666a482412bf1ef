/*
 * Reads one statement and the shop's name and address from the database into ReceiptData.
 * BuildReceipt then lays that data out down a receipt roll through RollWriter. ReceiptsOfDay lists
 * one day's statements, newest statement ID first. The Thai long-date and amount texts are shared
 * helpers.
 */
#include "paper/receipt.h"

#include "base/formatting.h"
#include "paper/rollwriter.h"
#include "store/connection.h"
#include "store/dbvalues.h"

namespace {

QString momentText(const QDateTime& moment)
{
    // Here an invalid moment gives empty text, whereas the cash-up sheet prints "-".
    return moment.isValid() ? ThaiDateTimeText(moment) : QString();
}

} // namespace

QString ReceiptAmountText(Money amount)
{
    return FormatAmount(amount, true, 2) + QStringLiteral(" บาท");
}

std::optional<ReceiptData> ReadReceiptData(Connection& db, const QString& stmId)
{
    QSqlQuery row = db.openRecordset(
        QStringLiteral("Select StmID, StmComID, StmCustID, StmCustName, StmTimeIn, StmTimeOut,"
                       " StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt From Statement Where StmID = ?"),
        {stmId.trimmed()});
    // The ID is trimmed before the lookup. A missing statement gives nullopt, and no shop details
    // are read in that case.
    if (!row.next())
        return std::nullopt;
    ReceiptData data;
    data.stmId = row.value(0).toString();
    data.comId = row.value(1).toString();
    data.custId = trimmedText(row.value(2));
    data.custName = trimmedText(row.value(3));
    data.checkIn = fromDbMoment(row.value(4));
    data.checkOut = fromDbMoment(row.value(5));
    data.minutes = row.value(6).toLongLong();
    data.rent = Money::fromVariant(row.value(7));
    data.discount = Money::fromVariant(row.value(8));
    data.net = Money::fromVariant(row.value(9));
    // The statement query is finished before StatementPaymentMethod queries the same connection.
    row.finish();
    data.paidBy = StatementPaymentMethod(db, data.stmId);

    QSqlQuery shop = db.openRecordset(
        QStringLiteral("Select CafeName, CafeAddress From CafeSetup Order By rowid Limit 1"));
    // Only the first CafeSetup row by rowid is used. With no such row the name and address stay
    // empty and the data is still returned.
    if (shop.next()) {
        data.cafeName = trimmedText(shop.value(0));
        data.cafeAddress = trimmedText(shop.value(1));
    }
    return data;
}

QString ThaiLongDate(QDate date)
{
    static const QStringList months = {
        QStringLiteral("มกราคม"),  QStringLiteral("กุมภาพันธ์"),  QStringLiteral("มีนาคม"),
        QStringLiteral("เมษายน"),  QStringLiteral("พฤษภาคม"),  QStringLiteral("มิถุนายน"),
        QStringLiteral("กรกฎาคม"), QStringLiteral("สิงหาคม"),   QStringLiteral("กันยายน"),
        QStringLiteral("ตุลาคม"),   QStringLiteral("พฤศจิกายน"), QStringLiteral("ธันวาคม")};
    if (!date.isValid())
        return QString();
    // The month picks its name from the table by month - 1, and the year is given in the Buddhist
    // Era (+543). For example, 5 March 2024 gives "5 มีนาคม 2567". An invalid date gives an empty
    // string.
    return QStringLiteral("%1 %2 %3").arg(date.day()).arg(months.at(date.month() - 1)).arg(date.year() + 543);
}

Receipt BuildReceipt(const ReceiptData& data, int paperMillimetres, bool copy)
{
    RollWriter out(paperMillimetres);
    out.centred(QStringLiteral("lblCafeName"), data.cafeName, ReportFont::CafeName);
    out.centred(QStringLiteral("lblAddress"), data.cafeAddress);
    out.centred(QStringLiteral("lblTitle"), QStringLiteral("ใบเสร็จรับเงิน"), ReportFont::Title);
    if (copy)
        out.centred(QStringLiteral("lblCopy"), QStringLiteral("สำเนา"), ReportFont::Title);
    out.centred(QStringLiteral("lblDate"), QStringLiteral("วันที่ ") + ThaiLongDate(data.checkOut.date()));
    out.rule();
    out.pair(QStringLiteral("StmID"), QStringLiteral("เลขที่"), data.stmId);
    out.pair(QStringLiteral("Station"), QStringLiteral("เครื่อง"), QStringLiteral("com-") + data.comId);
    // The ID and the name are joined by a space, and the name stands alone when there is no ID.
    // When both are empty the customer line is left out.
    const QString customer =
        data.custId.isEmpty() ? data.custName : data.custId + QLatin1Char(' ') + data.custName;
    if (!customer.isEmpty())
        out.pair(QStringLiteral("Customer"), QStringLiteral("ลูกค้า"), customer);
    out.pair(QStringLiteral("TimeIn"), QStringLiteral("เวลาเข้า"), momentText(data.checkIn));
    out.pair(QStringLiteral("TimeOut"), QStringLiteral("เวลาออก"), momentText(data.checkOut));
    out.pair(QStringLiteral("TimeUse"), QStringLiteral("เวลาที่ใช้"), MinutesInWords(data.minutes));
    out.rule();
    out.pair(QStringLiteral("Amt"), QStringLiteral("ค่าเช่า"), ReceiptAmountText(data.rent));
    out.pair(QStringLiteral("DiscAmt"), QStringLiteral("ส่วนลด"), ReceiptAmountText(data.discount));
    out.pair(QStringLiteral("NetAmt"), QStringLiteral("สุทธิ"), ReceiptAmountText(data.net), ReportFont::Total);
    out.pair(QStringLiteral("PaidBy"), QStringLiteral("ชำระโดย"),
             data.paidBy == PaymentMethod::PromptPay ? QStringLiteral("พร้อมเพย์") : QStringLiteral("เงินสด"));
    out.rule();
    out.centred(QStringLiteral("lblThanks"), QStringLiteral("ขอบคุณที่ใช้บริการ"));
    return out.finish();
}

QList<ReceiptListing> ReceiptsOfDay(Connection& db, QDate day)
{
    QSqlQuery rows = db.openRecordset(
        QStringLiteral("Select StmID, StmComID, StmCustID, StmCustName, StmTimeOut, StmNetAmt From Statement"
                       " Where StmDate = ? Order By StmID Desc"),
        {DateToCode(day)});
    QList<ReceiptListing> result;
    while (rows.next()) {
        result.append({rows.value(0).toString(), rows.value(1).toString(), trimmedText(rows.value(2)),
                       trimmedText(rows.value(3)), fromDbMoment(rows.value(4)),
                       Money::fromVariant(rows.value(5))});
    }
    return result;
}
