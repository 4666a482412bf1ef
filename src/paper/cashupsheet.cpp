/*
 * Lays out the cash-up twice from one script. writeCashUp calls overloaded free functions
 * (titleLines, totalsLine, lineList, signatures and others) once per line group. The SheetWriter
 * overloads place texts and rules at fixed positions on A4 pages and start new pages as lines
 * fill. The RollCashUpWriter overloads hand each group to a RollWriter that runs down one column.
 * The writer type picks the layout, so any new line group needs an overload for both writers.
 * SheetWriter::finish must run after the last line, because only then is the page count known for
 * the footers.
 */
#include "paper/cashupsheet.h"

#include "base/formatting.h"
#include "paper/rollwriter.h"

#include <utility>

namespace {

// All sizes and positions share the units of the paper's printable height and each item's box.
// Width is the full line width used for centred titles and full rules.
constexpr int Width = 10650;
constexpr int LineHeight = 300;
constexpr int TextHeight = 285;
// This space is kept free at the foot of each page for the page number that finish() adds.
constexpr int FooterHeight = 450;

class SheetWriter
{
public:
    // m_bottom is the lowest point any line may reach. Opening the first page here means
    // m_pages.last() always exists when items are added.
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
        // Texts are TextHeight tall at the current line's top. That is 285 within a 300 line, so
        // texts on consecutive lines do not overlap.
        item.box = QRect(left, m_top, width, TextHeight);
        item.text = text;
        item.alignment = alignment;
        item.font = font;
        m_pages.last().items << item;
    }
    // The rule runs across the full width at the middle of the current line, e.g. m_top 1200 gives
    // y 1350.
    void rule() { addRule(0, m_top + LineHeight / 2, Width); }
    // A short rule to sign on, along the bottom of the line above.
    void signLine(int left, int width) { addRule(left, m_top - 30, width); }
    // Moves to the next line, on a new page when this one is full.
    void next(int lines = 1)
    {
        m_top += lines * LineHeight;
        // After moving, a line that would not fit whole above m_bottom opens a new page at the
        // top. For example, with m_bottom 15000 and m_top 14800, 14800 + 300 exceeds 15000 and the
        // next line starts a new page.
        if (m_top + LineHeight > m_bottom)
            newPage();
    }
    void setBand(ReportBand band) { m_band = band; }
    // Starts a new page unless the next `lines` lines fit on this one.
    void keepTogether(int lines)
    {
        // keepTogether does not move m_top. Lines that do not fit even on a fresh page still break
        // normally through next().
        if (m_top + lines * LineHeight > m_bottom)
            newPage();
    }

    QList<ReportPage> finish()
    {
        // Footers are added only here, once the page total is known. Each call appends another
        // footer to every page, so finish is meant to be called once.
        for (ReportPage& page : m_pages) {
            page.pageCount = int(m_pages.size());
            ReportItem footer;
            footer.band = ReportBand::PageFooter;
            footer.name = QStringLiteral("lblPage");
            // The footer sits 90 below m_bottom, inside the FooterHeight reserve. It shows the
            // 1-based page number over the page count, e.g. "หน้า 2/3".
            footer.box = QRect(150, m_bottom + 90, 3000, TextHeight);
            footer.text = QStringLiteral("หน้า %1/%2").arg(page.index + 1).arg(page.pageCount);
            footer.font = ReportFont::PageFooter;
            page.items << footer;
        }
        return m_pages;
    }

private:
    void addRule(int left, int top, int width)
    {
        ReportItem item;
        item.kind = ReportItem::Rule;
        item.band = m_band;
        // A rule is a box of zero height and takes the band that is current when it is drawn.
        item.box = QRect(left, top, width, 0);
        m_pages.last().items << item;
    }
    void newPage()
    {
        ReportPage page;
        // index is 0-based and equals the page's position in m_pages.
        page.index = int(m_pages.size());
        m_pages << page;
        m_top = 0;
    }

    QList<ReportPage> m_pages;
    // Texts stay in the ReportHeader band until totalsHeading switches to Detail. So the title,
    // period and operator lines are header items and everything after them is detail.
    ReportBand m_band = ReportBand::ReportHeader;
    int m_top = 0;
    int m_bottom;
};

QString momentText(const QDateTime& moment)
{
    // An invalid moment prints "-" so that the field is not left blank.
    return moment.isValid() ? ThaiDateTimeText(moment) : QStringLiteral("-");
}

// Label, count, rent, discount, net.
constexpr int CountLeft = 3600;
// The columns are: label 300..3500, count 3600..4800, rent 4800..6450, discount 6450..8100 and net
// 8100..9750. All of them lie within Width 10650.
constexpr int AmountWidth = 1650;

// Item names are built from name, e.g. "Cash" gives lblCash, txtCashCount, txtCashAmt,
// txtCashDiscAmt and txtCashNetAmt.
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
    // The single value goes in the net column, so it lines up under the totals' net figures.
    sheet.text(QStringLiteral("lbl") + name, 300, 5000, label);
    sheet.text(QStringLiteral("txt") + name, CountLeft + 1200 + 2 * AmountWidth, AmountWidth, value,
               Qt::AlignRight);
    sheet.next();
}

void lineList(SheetWriter& sheet, const QString& name, const QString& title, const QList<CashUpLine>& lines)
{
    sheet.text(QString(), 0, 6000, title, Qt::AlignLeft, ReportFont::Heading);
    sheet.next();
    // An empty list still prints a "none" line under its heading. The final next() leaves a blank
    // line after every list.
    if (lines.isEmpty()) {
        sheet.text(QString(), 300, 3000, QStringLiteral("ไม่มี"));
        sheet.next();
    }
    for (const CashUpLine& line : lines) {
        // Callers pass names that already start with "txt" (txtDisc, txtDel), so item names here
        // are name plus the column.
        sheet.text(name + QStringLiteral("StmID"), 300, 1800, line.stmId);
        sheet.text(name + QStringLiteral("ComID"), 2200, 900, line.comId, Qt::AlignHCenter);
        sheet.text(name + QStringLiteral("Time"), 3300, 2400, momentText(line.time));
        sheet.text(name + QStringLiteral("Amt"), CountLeft + 1200 + 2 * AmountWidth, AmountWidth,
                   CashText(line.amount), Qt::AlignRight);
        sheet.next();
    }
    sheet.next();
}

void titleLines(SheetWriter& sheet, const QString& cafeName, const QString& period)
{
    sheet.text(QStringLiteral("lblCafeName"), 0, Width, cafeName, Qt::AlignHCenter, ReportFont::CafeName);
    sheet.next(2);
    sheet.text(QStringLiteral("lblTitle"), 0, Width, QStringLiteral("ปิดยอด"), Qt::AlignHCenter,
               ReportFont::Title);
    sheet.next();
    sheet.text(QStringLiteral("lblPeriod"), 0, Width, period, Qt::AlignHCenter);
    sheet.next(2);
}

void totalsHeading(SheetWriter& sheet)
{
    sheet.setBand(ReportBand::Detail);
    sheet.text(QString(), CountLeft, 1200, QStringLiteral("จำนวน"), Qt::AlignRight, ReportFont::Heading);
    sheet.text(QString(), CountLeft + 1200, AmountWidth, QStringLiteral("ค่าเช่า"), Qt::AlignRight,
               ReportFont::Heading);
    sheet.text(QString(), CountLeft + 1200 + AmountWidth, AmountWidth, QStringLiteral("ส่วนลด"),
               Qt::AlignRight, ReportFont::Heading);
    sheet.text(QString(), CountLeft + 1200 + 2 * AmountWidth, AmountWidth, QStringLiteral("สุทธิ"),
               Qt::AlignRight, ReportFont::Heading);
    sheet.next();
}

void cancelledLine(SheetWriter& sheet, const CashUp& cashUp)
{
    // The cancelled line fills only the count and rent columns and does not advance. writeCashUp
    // moves down itself afterwards.
    sheet.text(QStringLiteral("lblCancelled"), 300, 3200, QStringLiteral("ยกเลิก"));
    sheet.text(QStringLiteral("txtCancelledCount"), CountLeft, 1200, QString::number(cashUp.cancelledCount),
               Qt::AlignRight);
    sheet.text(QStringLiteral("txtCancelledAmt"), CountLeft + 1200, AmountWidth,
               CashText(cashUp.cancelledAmount), Qt::AlignRight);
}

void noteLine(SheetWriter& sheet, const QString& note, const QString& name = QStringLiteral("txtNote"))
{
    sheet.text(name, 300, Width - 300, note);
    sheet.next();
}

// Who hands the drawer over signs at the left, who takes it at the right.
void signatures(SheetWriter& sheet)
{
    // The four lines cover the two blank lines and the signing lines, so the rules and their
    // captions never split across pages.
    sheet.keepTogether(4);
    sheet.next(2);
    const int signWidth = 4000;
    const QList<std::pair<QString, QString>> signers = {
        {QStringLiteral("HandOver"), QStringLiteral("ผู้ส่งมอบ")},
        {QStringLiteral("Receive"), QStringLiteral("ผู้รับมอบ")}};
    for (int i = 0; i < signers.size(); ++i) {
        // The left rule starts at 300. The right one starts at 10650 - 300 - 4000 = 6350, giving
        // both the same 300 margin.
        const int left = i == 0 ? 300 : Width - 300 - signWidth;
        // signLine draws 30 above the current line's top, so each caption text sits just below its
        // rule.
        sheet.signLine(left, signWidth);
        sheet.text(QStringLiteral("lbl") + signers.at(i).first, left, signWidth, signers.at(i).second,
                   Qt::AlignHCenter);
    }
    sheet.next();
}

// The same sheet down a receipt roll: one column, each figure under its caption's line.
class RollCashUpWriter
{
public:
    explicit RollCashUpWriter(int paperMillimetres) : m_roll(paperMillimetres) {}
    RollWriter& roll() { return m_roll; }
    // Each RollWriter call already moves down the roll, so next() adds no space and next(2) adds
    // 150. This keeps writeCashUp's spacing calls harmless on the roll.
    void next(int lines = 1) { m_roll.space((lines - 1) * 150); }
    void rule() { m_roll.rule(); }

private:
    RollWriter m_roll;
};

void titleLines(RollCashUpWriter& sheet, const QString& cafeName, const QString& period)
{
    sheet.roll().centred(QStringLiteral("lblCafeName"), cafeName, ReportFont::CafeName);
    sheet.roll().centred(QStringLiteral("lblTitle"), QStringLiteral("ปิดยอด"), ReportFont::Title);
    sheet.roll().centred(QStringLiteral("lblPeriod"), period);
    sheet.rule();
}

// On the roll each figure carries its own caption, so there is no column heading.
void totalsHeading(RollCashUpWriter&) {}

QString countText(int count)
{
    return QStringLiteral("%1 รายการ").arg(count);
}

void totalsLine(RollCashUpWriter& sheet, const QString& name, const QString& label,
                const CashUpTotals& totals)
{
    RollWriter& roll = sheet.roll();
    // The label and the count share one line, followed by rent, discount and net each on its own
    // caption line. Then 90 of space separates payment methods.
    roll.line(QStringLiteral("lbl") + name, label, QStringLiteral("txt") + name + QStringLiteral("Count"),
              countText(totals.count), ReportFont::Total);
    roll.pair(name + QStringLiteral("Amt"), QStringLiteral("ค่าเช่า"), CashText(totals.rent));
    roll.pair(name + QStringLiteral("DiscAmt"), QStringLiteral("ส่วนลด"), CashText(totals.discount));
    roll.pair(name + QStringLiteral("NetAmt"), QStringLiteral("สุทธิ"), CashText(totals.net));
    roll.space(90);
}

void cancelledLine(RollCashUpWriter& sheet, const CashUp& cashUp)
{
    sheet.roll().line(QStringLiteral("lblCancelled"), QStringLiteral("ยกเลิก"),
                      QStringLiteral("txtCancelledCount"), countText(cashUp.cancelledCount),
                      ReportFont::Total);
    // On the roll the cancelled amount gets its own caption line, like the rent of the totals.
    sheet.roll().pair(QStringLiteral("CancelledAmt"), QStringLiteral("ค่าเช่า"),
                      CashText(cashUp.cancelledAmount));
}

void amountLine(RollCashUpWriter& sheet, const QString& name, const QString& label, const QString& value)
{
    sheet.roll().pair(name, label, value);
}

void noteLine(RollCashUpWriter& sheet, const QString& note, const QString& name = QStringLiteral("txtNote"))
{
    sheet.roll().left(name, note);
}

void lineList(RollCashUpWriter& sheet, const QString& name, const QString& title,
              const QList<CashUpLine>& lines)
{
    RollWriter& roll = sheet.roll();
    roll.left(QString(), title, ReportFont::Heading);
    if (lines.isEmpty())
        roll.left(QString(), QStringLiteral("ไม่มี"));
    for (const CashUpLine& line : lines) {
        roll.line(name + QStringLiteral("StmID"), line.stmId, name + QStringLiteral("Amt"),
                  CashText(line.amount));
        // Each discount or cancellation takes two roll lines: the statement and its amount, then
        // the station and its time. The station has "com-" in front, as on the receipt.
        roll.line(name + QStringLiteral("ComID"), QStringLiteral("com-") + line.comId,
                  name + QStringLiteral("Time"), momentText(line.time));
    }
    roll.space(150);
}

void signatures(RollCashUpWriter& sheet)
{
    sheet.roll().signature(QStringLiteral("HandOver"), QStringLiteral("ผู้ส่งมอบ"));
    sheet.roll().signature(QStringLiteral("Receive"), QStringLiteral("ผู้รับมอบ"));
}

// Both sheets, A4 and roll, say the same in the same order.
template <class Sheet> void writeCashUp(Sheet& sheet, const CashUp& cashUp, const QString& cafeName)
{
    // The period runs from cashUp.from to cashUp.time, and either end that is invalid prints as
    // "-".
    titleLines(sheet, cafeName,
               QStringLiteral("ตั้งแต่ %1 ถึง %2").arg(momentText(cashUp.from), momentText(cashUp.time)));
    noteLine(sheet, ShiftOwnerText(cashUp), QStringLiteral("txtOperator"));
    totalsHeading(sheet);
    totalsLine(sheet, QStringLiteral("Cash"), QStringLiteral("เงินสด"), cashUp.cash);
    totalsLine(sheet, QStringLiteral("PromptPay"), QStringLiteral("พร้อมเพย์"), cashUp.promptPay);
    totalsLine(sheet, QStringLiteral("Paid"), QStringLiteral("รวมรับชำระ"), cashUp.paid());
    sheet.rule();
    sheet.next();
    cancelledLine(sheet, cashUp);
    // After the cancelled line, next(2) moves one line past it and leaves one blank line on A4. On
    // the roll it only adds 150 of space.
    sheet.next(2);
    amountLine(sheet, QStringLiteral("Float"), QStringLiteral("เงินทอนตั้งต้น"), CashText(cashUp.openingFloat));
    amountLine(sheet, QStringLiteral("ExpectedCash"), QStringLiteral("เงินสดที่ควรมี"),
               CashText(cashUp.expectedCash()));
    amountLine(sheet, QStringLiteral("Counted"), QStringLiteral("เงินสดที่นับได้"), CashText(cashUp.counted));
    amountLine(sheet, QStringLiteral("Difference"), QStringLiteral("ผลต่าง"), CashText(cashUp.difference));
    // The note and the book head are printed only when they are not empty.
    if (!cashUp.note.isEmpty())
        noteLine(sheet, QStringLiteral("หมายเหตุ: ") + cashUp.note);
    sheet.rule();
    sheet.next();
    lineList(sheet, QStringLiteral("txtDisc"),
             QStringLiteral("ส่วนลดที่ให้ (%1 รายการ)").arg(cashUp.discounts.size()), cashUp.discounts);
    lineList(sheet, QStringLiteral("txtDel"),
             QStringLiteral("รายการยกเลิก (%1 รายการ)").arg(cashUp.cancellations.size()),
             cashUp.cancellations);
    if (!cashUp.bookHead.isEmpty())
        noteLine(sheet, QStringLiteral("รหัสท้ายบันทึก: ") + cashUp.bookHead, QStringLiteral("txtBookHead"));
    signatures(sheet);
}

} // namespace

QString CashText(Money amount)
{
    return FormatAmount(amount, true, 2);
}

QList<ReportPage> BuildCashUpSheet(const CashUp& cashUp, const QString& cafeName, const ReportPaper& paper)
{
    // The writer collects every line first, and finish() then numbers the pages and adds the
    // footers.
    SheetWriter sheet(paper);
    writeCashUp(sheet, cashUp, cafeName);
    return sheet.finish();
}

RollSheet BuildCashUpRoll(const CashUp& cashUp, const QString& cafeName, int paperMillimetres)
{
    RollCashUpWriter sheet(paperMillimetres);
    writeCashUp(sheet, cashUp, cafeName);
    return sheet.roll().finish();
}
