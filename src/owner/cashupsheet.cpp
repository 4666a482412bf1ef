/*
 * Lays out the cash-up as report pages of positioned texts and rules, measured in twips on the
 * report paper. SheetWriter keeps the current page, the top of the current line and the band. Each
 * text or rule goes on the current line, and next() moves down, opening a new page when another
 * line would reach the footer's reserve. BuildCashUpSheet writes, in order: the header, totals
 * rows, the cancelled figures, the cash checks, an optional note, and the discount and
 * cancellation lists. finish() then stamps every page with its number and the page count.
 */
#include "owner/cashupsheet.h"

#include "common/formatting.h"

namespace {

// Full line width, shared by centred titles, rules and the note.
constexpr int Width = 10650;
// Lines step by 300 twips while each text box is 285 tall, leaving 15 twips between boxes.
constexpr int LineHeight = 300;
constexpr int TextHeight = 285;
// Kept free at the foot of each page for the page footer.
constexpr int FooterHeight = 450;

class SheetWriter
{
public:
    // m_bottom is the lowest point lines may reach. Opening the first page here keeps
    // m_pages.last() valid for every text and rule.
    explicit SheetWriter(const ReportPaper& paper) : m_bottom(paper.printableHeight() - FooterHeight)
    {
        newPage();
    }

    void text(const QString& name, int left, int width, const QString& text,
              Qt::Alignment alignment = Qt::AlignLeft, ReportFont font = ReportFont::Detail)
    {
        ReportItem item;
        item.band = m_band;
        item.name = name;
        // Several text() calls before next() all share one line, each at its own left edge.
        item.box = QRect(left, m_top, width, TextHeight);
        item.text = text;
        item.alignment = alignment;
        item.font = font;
        m_pages.last().items << item;
    }
    void rule()
    {
        ReportItem item;
        item.kind = ReportItem::Rule;
        item.band = m_band;
        // A zero-height box halfway down the current line, across the full width.
        item.box = QRect(0, m_top + LineHeight / 2, Width, 0);
        m_pages.last().items << item;
    }
    // Moves to the next line, on a new page when this one is full.
    void next(int lines = 1)
    {
        // Example: with a printable height of 15000, m_bottom is 14550. At m_top 14100, next()
        // gives 14400; since 14400 + 300 exceeds 14550, a new page starts at top 0.
        m_top += lines * LineHeight;
        if (m_top + LineHeight > m_bottom)
            newPage();
    }
    void setBand(ReportBand band) { m_band = band; }

    QList<ReportPage> finish()
    {
        // The page count is known only after every line is placed, which is why the footers are
        // added here, 90 twips into the reserved space.
        for (ReportPage& page : m_pages) {
            page.pageCount = int(m_pages.size());
            ReportItem footer;
            footer.band = ReportBand::PageFooter;
            footer.name = QStringLiteral("lblPage");
            footer.box = QRect(150, m_bottom + 90, 3000, TextHeight);
            // The number is one-based: the page with index 1 of 3 shows 2/3.
            footer.text = QStringLiteral("หน้า %1/%2").arg(page.index + 1).arg(page.pageCount);
            footer.font = ReportFont::PageFooter;
            page.items << footer;
        }
        return m_pages;
    }

private:
    void newPage()
    {
        ReportPage page;
        page.index = int(m_pages.size());
        m_pages << page;
        // Only the line position resets; the band carries over to the new page.
        m_top = 0;
    }

    QList<ReportPage> m_pages;
    ReportBand m_band = ReportBand::ReportHeader;
    int m_top = 0;
    int m_bottom;
};

// An invalid moment prints as a dash.
QString momentText(const QDateTime& moment)
{
    return moment.isValid() ? ThaiDateTimeText(moment) : QStringLiteral("-");
}

// Label, count, rent, discount, net.
constexpr int CountLeft = 3600;
// Column edges: count at 3600 (1200 wide), rent at 4800, discount at 6450 and net at 8100, ending
// at 9750 within Width 10650.
constexpr int AmountWidth = 1650;

// Item names come from the prefix: "Cash" gives lblCash, txtCashCount, txtCashAmt, txtCashDiscAmt
// and txtCashNetAmt.
void totalsLine(SheetWriter& sheet, const QString& name, const QString& label, const CashUpTotals& totals)
{
    sheet.text(QStringLiteral("lbl") + name, 300, 3200, label);
    sheet.text(QStringLiteral("txt") + name + QStringLiteral("Count"), CountLeft, 1200,
               QString::number(totals.count), Qt::AlignRight);
    sheet.text(QStringLiteral("txt") + name + QStringLiteral("Amt"), CountLeft + 1200, AmountWidth,
               CashText(totals.rent), Qt::AlignRight);
    sheet.text(QStringLiteral("txt") + name + QStringLiteral("DiscAmt"), CountLeft + 1200 + AmountWidth,
               AmountWidth, CashText(totals.discount), Qt::AlignRight);
    sheet.text(QStringLiteral("txt") + name + QStringLiteral("NetAmt"), CountLeft + 1200 + 2 * AmountWidth,
               AmountWidth, CashText(totals.net), Qt::AlignRight);
    sheet.next();
}

void amountLine(SheetWriter& sheet, const QString& name, const QString& label, const QString& value)
{
    sheet.text(QStringLiteral("lbl") + name, 300, 5000, label);
    // A single amount goes in the net column, so it lines up under the totals' net figures.
    sheet.text(QStringLiteral("txt") + name, CountLeft + 1200 + 2 * AmountWidth, AmountWidth, value,
               Qt::AlignRight);
    sheet.next();
}

void lineList(SheetWriter& sheet, const QString& name, const QString& title, const QList<CashUpLine>& lines)
{
    sheet.text(QString(), 0, 6000, title, Qt::AlignLeft, ReportFont::Heading);
    sheet.next();
    // An empty list still prints one placeholder line under its heading.
    if (lines.isEmpty()) {
        sheet.text(QString(), 300, 3000, QStringLiteral("ไม่มี"));
        sheet.next();
    }
    for (const CashUpLine& line : lines) {
        // Every line of a list reuses the same item names; only the line position differs.
        sheet.text(name + QStringLiteral("StmID"), 300, 1800, line.stmId);
        sheet.text(name + QStringLiteral("ComID"), 2200, 900, line.comId, Qt::AlignHCenter);
        sheet.text(name + QStringLiteral("Time"), 3300, 2400, momentText(line.time));
        sheet.text(name + QStringLiteral("Amt"), CountLeft + 1200 + 2 * AmountWidth, AmountWidth,
                   CashText(line.amount), Qt::AlignRight);
        sheet.next();
    }
    // A blank line after each list sets it apart from whatever follows.
    sheet.next();
}

} // namespace

QString CashText(Money amount)
{
    return FormatAmount(amount, true, 2);
}

QList<ReportPage> BuildCashUpSheet(const CashUp& cashUp, const QString& cafeName, const ReportPaper& paper)
{
    SheetWriter sheet(paper);
    // Items stay in the report-header band until setBand switches to Detail below.
    sheet.text(QStringLiteral("lblCafeName"), 0, Width, cafeName, Qt::AlignHCenter, ReportFont::CafeName);
    sheet.next(2);
    sheet.text(QStringLiteral("lblTitle"), 0, Width, QStringLiteral("ปิดยอด"), Qt::AlignHCenter,
               ReportFont::Title);
    sheet.next();
    sheet.text(QStringLiteral("lblPeriod"), 0, Width,
               QStringLiteral("ตั้งแต่ %1 ถึง %2").arg(momentText(cashUp.from), momentText(cashUp.time)),
               Qt::AlignHCenter);
    sheet.next(2);

    // Everything from here on, both lists included, is in the Detail band.
    sheet.setBand(ReportBand::Detail);
    sheet.text(QString(), CountLeft, 1200, QStringLiteral("จำนวน"), Qt::AlignRight, ReportFont::Heading);
    sheet.text(QString(), CountLeft + 1200, AmountWidth, QStringLiteral("ค่าเช่า"), Qt::AlignRight,
               ReportFont::Heading);
    sheet.text(QString(), CountLeft + 1200 + AmountWidth, AmountWidth, QStringLiteral("ส่วนลด"),
               Qt::AlignRight, ReportFont::Heading);
    sheet.text(QString(), CountLeft + 1200 + 2 * AmountWidth, AmountWidth, QStringLiteral("สุทธิ"),
               Qt::AlignRight, ReportFont::Heading);
    sheet.next();
    totalsLine(sheet, QStringLiteral("Cash"), QStringLiteral("เงินสด"), cashUp.cash);
    totalsLine(sheet, QStringLiteral("PromptPay"), QStringLiteral("พร้อมเพย์"), cashUp.promptPay);
    totalsLine(sheet, QStringLiteral("Paid"), QStringLiteral("รวมรับชำระ"), cashUp.paid());
    // The rule sits mid-line, so the next() after it gives the rule a line of its own.
    sheet.rule();
    sheet.next();
    sheet.text(QStringLiteral("lblCancelled"), 300, 3200, QStringLiteral("ยกเลิก"));
    sheet.text(QStringLiteral("txtCancelledCount"), CountLeft, 1200, QString::number(cashUp.cancelledCount),
               Qt::AlignRight);
    sheet.text(QStringLiteral("txtCancelledAmt"), CountLeft + 1200, AmountWidth,
               CashText(cashUp.cancelledAmount), Qt::AlignRight);
    sheet.next(2);
    amountLine(sheet, QStringLiteral("Float"), QStringLiteral("เงินทอนตั้งต้น"), CashText(cashUp.openingFloat));
    amountLine(sheet, QStringLiteral("ExpectedCash"), QStringLiteral("เงินสดที่ควรมี"),
               CashText(cashUp.expectedCash()));
    amountLine(sheet, QStringLiteral("Counted"), QStringLiteral("เงินสดที่นับได้"), CashText(cashUp.counted));
    amountLine(sheet, QStringLiteral("Difference"), QStringLiteral("ผลต่าง"), CashText(cashUp.difference));
    // The note line appears only when a note exists, spanning from 300 to the right edge.
    if (!cashUp.note.isEmpty()) {
        sheet.text(QStringLiteral("txtNote"), 300, Width - 300, QStringLiteral("หมายเหตุ: ") + cashUp.note);
        sheet.next();
    }
    sheet.rule();
    sheet.next();
    lineList(sheet, QStringLiteral("txtDisc"),
             QStringLiteral("ส่วนลดที่ให้ (%1 รายการ)").arg(cashUp.discounts.size()), cashUp.discounts);
    lineList(sheet, QStringLiteral("txtDel"),
             QStringLiteral("รายการยกเลิก (%1 รายการ)").arg(cashUp.cancellations.size()),
             cashUp.cancellations);
    // Footers are added by finish(), which returns the pages in order.
    return sheet.finish();
}
