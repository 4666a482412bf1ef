/*
 * Reads a paid rental from the Statement table together with the shop's setup, lays it out as one
 * page of report items on a roll of paper, and paints it or saves it as a PDF. ReceiptWriter
 * stacks items from top to bottom, and each call advances a running top, so the order of
 * BuildReceipt's calls is the receipt's order. The paper's height is derived from the final top
 * once everything is placed. Every size is in twips, 1440 to the inch.
 */
#include "counter/receipt.h"

#include "common/formatting.h"
#include "counter/promptpay.h"
#include "counter/promptpayqr.h"
#include "data/database.h"
#include "data/dbvalues.h"
#include "reports/reportpainter.h"
#include "reports/reportpdfwriter.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QSaveFile>

namespace {

constexpr int twipsOf(int millimetres)
{
    // Converts millimetres to twips at 1440 per 25.4 mm, rounded half up by the added 127, which
    // is half of 254. So 80 mm gives 4535 and 58 mm gives 3288.
    return (millimetres * 14400 + 127) / 254;
}
constexpr int Margin = 280; // 5 mm on each side, inside what roll printers reach
// Each line advances 300 twips while its text box is 270 high, which leaves a 30-twip gap between
// lines.
constexpr int LineHeight = 300;
constexpr int TextHeight = 270;

// Collects the items of one page, each placed below the last across a fixed printable width; m_top
// is where the next item starts.
class ReceiptWriter
{
public:
    explicit ReceiptWriter(int width) : m_width(width) {}

    // A line centred across the roll; free texts (name, address) are cut at the edges.
    void centred(const QString& name, const QString& text, ReportFont font, int height = LineHeight,
                 bool clipped = false)
    {
        // The box keeps the same 30-twip gap as ordinary lines, so the 420-high cafe name gets a
        // 390-high box.
        add(name, QRect(0, m_top, m_width, height - (LineHeight - TextHeight)), text, Qt::AlignHCenter, font,
            clipped);
        m_top += height;
    }

    // A caption at the left and its value at the right edge.
    void pair(const QString& name, const QString& caption, const QString& value,
              ReportFont font = ReportFont::Detail)
    {
        // The caption gets two fifths of the width. On 80 mm paper the printable 3975 gives the
        // caption 1590 and the value 2385.
        const int captionWidth = m_width * 2 / 5;
        add(QStringLiteral("lbl") + name, QRect(0, m_top, captionWidth, TextHeight), caption, Qt::AlignLeft,
            font, false);
        add(QStringLiteral("txt") + name, QRect(captionWidth, m_top, m_width - captionWidth, TextHeight),
            value, Qt::AlignRight, font, name == QLatin1String("Customer"));
        m_top += LineHeight;
    }

    void rule()
    {
        // A zero-height rule drawn 60 below the current top, in the middle of the 120 twips it
        // takes.
        m_items << ReportItem{ReportItem::Rule,
                              ReportBand::Detail,
                              QString(),
                              QRect(0, m_top + 60, m_width, 0),
                              QString(),
                              Qt::AlignLeft,
                              ReportFont::Detail,
                              -1,
                              false,
                              {}};
        m_top += 120;
    }

    // A square picture centred across the roll.
    QRect image(const QString& name, const QImage& picture, int side)
    {
        const QRect box((m_width - side) / 2, m_top, side, side);
        ReportItem item;
        item.kind = ReportItem::Image;
        item.name = name;
        item.box = box;
        item.image = picture;
        m_items << item;
        // Leaves 60 twips of space below the picture.
        m_top += side + 60;
        return box;
    }

    int top() const { return m_top; }
    QList<ReportItem> items() const { return m_items; }

private:
    void add(const QString& name, const QRect& box, const QString& text, Qt::Alignment alignment,
             ReportFont font, bool clipped)
    {
        m_items << ReportItem{
            ReportItem::Text, ReportBand::Detail, name, box, text, alignment, font, -1, clipped, {}};
    }

    int m_width;
    int m_top = 0;
    QList<ReportItem> m_items;
};

QString momentText(const QDateTime& moment)
{
    return moment.isValid() ? ThaiDateTimeText(moment) : QString();
}

QString amountText(Money amount)
{
    return FormatAmount(amount, true, 2);
}

} // namespace

std::optional<ReceiptData> ReadReceiptData(const QString& stmId)
{
    // The number is trimmed before the lookup, and no matching row gives nullopt.
    QSqlQuery row = OpenRecordset(
        QStringLiteral("Select StmID, StmComID, StmCustID, StmCustName, StmTimeIn, StmTimeOut,"
                       " StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt From Statement Where StmID = ?"),
        {stmId.trimmed()});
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
    // Ends this result set before the next queries run on the same connection.
    row.finish();

    // Only the first setup row counts; with no row, the name and address stay empty.
    QSqlQuery shop =
        OpenRecordset(QStringLiteral("Select CafeName, CafeAddress From CafeSetup Order By rowid Limit 1"));
    if (shop.next()) {
        data.cafeName = trimmedText(shop.value(0));
        data.cafeAddress = trimmedText(shop.value(1));
    }
    // A missing counter setup row or a blank ID leaves promptPayId empty, which keeps the QR code
    // off the receipt.
    data.promptPayId = trimmedText(
        SelectValue(QStringLiteral("Select CtrPromptPayID From CounterSetup Order By rowid Limit 1")));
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
    // The year is shown in the Buddhist era, the Gregorian year plus 543, so 2000 prints as 2543.
    // The month names are indexed from January at 0.
    return QStringLiteral("%1 %2 %3").arg(date.day()).arg(months.at(date.month() - 1)).arg(date.year() + 543);
}

Receipt BuildReceipt(const ReceiptData& data, int paperMillimetres)
{
    Receipt receipt;
    // Any width other than 58 is laid out as 80 mm.
    receipt.paper.width = twipsOf(paperMillimetres == 58 ? 58 : 80);
    receipt.paper.leftMargin = Margin;
    receipt.paper.topMargin = Margin;
    receipt.paper.bottomMargin = Margin;

    // Items are placed across the width inside both side margins: on 80 mm paper that is 4535 - 2
    // × 280 = 3975 twips.
    ReceiptWriter out(receipt.printableWidth());
    out.centred(QStringLiteral("lblCafeName"), data.cafeName, ReportFont::CafeName, 420, true);
    if (!data.cafeAddress.isEmpty())
        out.centred(QStringLiteral("lblAddress"), data.cafeAddress, ReportFont::Detail, LineHeight, true);
    out.centred(QStringLiteral("lblTitle"), QStringLiteral("ใบเสร็จรับเงิน"), ReportFont::Title, 380);
    // The date shown is the check-out's; an invalid check-out leaves only the caption.
    out.centred(QStringLiteral("lblDate"), QStringLiteral("วันที่ ") + ThaiLongDate(data.checkOut.date()),
                ReportFont::Detail);
    out.rule();
    out.pair(QStringLiteral("StmID"), QStringLiteral("เลขที่"), data.stmId);
    out.pair(QStringLiteral("Station"), QStringLiteral("เครื่อง"), QStringLiteral("com-") + data.comId);
    // The customer line is the ID and name joined by a space, or the name alone; when both are
    // empty the line is left out.
    const QString customer =
        data.custId.isEmpty() ? data.custName : data.custId + QLatin1Char(' ') + data.custName;
    if (!customer.isEmpty())
        out.pair(QStringLiteral("Customer"), QStringLiteral("ลูกค้า"), customer);
    out.pair(QStringLiteral("TimeIn"), QStringLiteral("เวลาเข้า"), momentText(data.checkIn));
    out.pair(QStringLiteral("TimeOut"), QStringLiteral("เวลาออก"), momentText(data.checkOut));
    // A zero or negative count of minutes shows as 00.00.
    out.pair(QStringLiteral("TimeUse"), QStringLiteral("เวลาที่ใช้"),
             (data.minutes > 0 ? MinutesToTimeText(data.minutes) : QStringLiteral("00.00")) +
                 QStringLiteral(" ชม."));
    out.rule();
    out.pair(QStringLiteral("Amt"), QStringLiteral("ค่าเช่า"), amountText(data.rent));
    out.pair(QStringLiteral("DiscAmt"), QStringLiteral("ส่วนลด"), amountText(data.discount));
    out.pair(QStringLiteral("NetAmt"), QStringLiteral("สุทธิ"), amountText(data.net), ReportFont::Total);
    out.rule();
    // A QR code appears only for a positive net amount with an ID set; otherwise qrPayload stays
    // empty and qrBox stays an empty rectangle.
    if (!data.promptPayId.isEmpty() && data.net > Money()) {
        out.centred(QStringLiteral("lblPromptPay"), QStringLiteral("สแกนจ่ายด้วยพร้อมเพย์"), ReportFont::Detail);
        receipt.qrPayload = PromptPay::payload(data.promptPayId, data.net);
        // About 40 mm on the narrow roll, 50 mm on the wide one: read by any phone.
        receipt.qrBox = out.image(QStringLiteral("imgPromptPay"), QrCodeImage(receipt.qrPayload, 8),
                                  twipsOf(paperMillimetres == 58 ? 40 : 50));
    }
    out.centred(QStringLiteral("lblThanks"), QStringLiteral("ขอบคุณที่ใช้บริการ"), ReportFont::Detail);

    receipt.page.index = 0;
    receipt.page.pageCount = 1;
    receipt.page.items = out.items();
    // The page is exactly as long as its content plus the top and bottom margins, so the paper's
    // length depends on which lines were added.
    receipt.paper.height = out.top() + receipt.paper.topMargin + receipt.paper.bottomMargin;
    return receipt;
}

void PaintReceipt(QPainter& painter, const Receipt& receipt)
{
    PaintReportPage(painter, receipt.page, receipt.paper);
}

bool PaintReceipt(QPagedPaintDevice& device, const Receipt& receipt)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Makes one painter unit equal one twip: at 600 dpi the scale is 600/1440, about 0.417.
    painter.scale(device.logicalDpiX() / 1440.0, device.logicalDpiY() / 1440.0);
    PaintReceipt(painter, receipt);
    // The result of end() is what the caller takes as success.
    return painter.end();
}

bool SaveReceiptPdf(const Receipt& receipt, const QString& title, const QString& path, QString* error)
{
    QSaveFile file(path);
    // Each step runs only when the one before it succeeded. Without commit, the file already at
    // path is left untouched.
    const bool saved = file.open(QIODevice::WriteOnly) &&
                       WriteReportPdf(file, {receipt.page}, receipt.paper, title) && file.commit();
    if (!saved && error)
        *error = file.errorString();
    return saved;
}
