/*
 * Lays out a receipt down one RollSheet: a cursor, m_top, starts at 0 and each call adds items at
 * the cursor and moves it down in twips. Texts are broken to fit the printable width, with one
 * item per line and the cursor advanced by the font's line height after each line. finish then
 * numbers the single page and sets the paper's height to the cursor plus the top and bottom
 * margins, so it belongs after the last item.
 */
#include "paper/rollwriter.h"

#include "paper/reportlinebreak.h"
#include "paper/reportpainter.h"

#include <algorithm>
#include <cmath>

namespace {

// A line's height for each font: the Thai faces' marks above and below need the room.
int lineHeight(ReportFont font)
{
    // Heights in twips; every font not listed here (Detail among them) takes 300.
    switch (font) {
    case ReportFont::CafeName:
        return 420;
    case ReportFont::Title:
        return 380;
    case ReportFont::Heading:
        return 330;
    default:
        return 300;
    }
}

// The text's box inside its line.
constexpr int Leading = 30;
// Twips kept clear between a caption's right end and its value's box.
constexpr int CaptionGap = 120;

} // namespace

RollWriter::RollWriter(int paperMillimetres)
{
    m_sheet.paper = RollPaper(paperMillimetres);
    // The paper's width less both side margins; for 80 mm, 4535 − 560 gives 3975.
    m_width = m_sheet.printableWidth();
}

void RollWriter::add(const QString& name, int left, int width, const QString& text, Qt::Alignment alignment,
                     ReportFont font)
{
    ReportItem item;
    item.name = name;
    // The box stops Leading short of the line's height, so a Detail box of 300 is 270 tall.
    item.box = QRect(left, m_top, width, lineHeight(font) - Leading);
    item.text = text;
    item.alignment = alignment;
    item.font = font;
    m_sheet.page.items << item;
}

void RollWriter::addRule(int left, int width)
{
    ReportItem item;
    item.kind = ReportItem::Rule;
    item.box = QRect(left, m_top, width, 0);
    m_sheet.page.items << item;
}

void RollWriter::centred(const QString& name, const QString& text, ReportFont font)
{
    for (const QString& line : BreakReportText(text, font, m_width)) {
        add(name, 0, m_width, line, Qt::AlignHCenter, font);
        m_top += lineHeight(font);
    }
}

void RollWriter::left(const QString& name, const QString& text, ReportFont font)
{
    for (const QString& line : BreakReportText(text, font, m_width)) {
        add(name, 0, m_width, line, Qt::AlignLeft, font);
        m_top += lineHeight(font);
    }
}

void RollWriter::pair(const QString& name, const QString& caption, const QString& value, ReportFont font)
{
    line(QStringLiteral("lbl") + name, caption, QStringLiteral("txt") + name, value, font);
}

void RollWriter::line(const QString& leftName, const QString& leftText, const QString& rightName,
                      const QString& rightText, ReportFont font)
{
    // The caption takes its measured width, rounded up but never past the printable width.
    const int leftWidth = std::min(m_width, int(std::ceil(ReportTextWidth(font, leftText))));
    add(leftName, 0, leftWidth, leftText, Qt::AlignLeft, font);
    // Clamped so that a caption filling the roll leaves the value no room instead of a negative
    // width.
    const int rightLeft = std::min(m_width, leftWidth + CaptionGap);
    const QStringList lines = BreakReportText(rightText, font, m_width - rightLeft);
    for (const QString& text : lines) {
        add(rightName, rightLeft, m_width - rightLeft, text, Qt::AlignRight, font);
        m_top += lineHeight(font);
    }
    // When the value breaks into no lines, the caption's line still has to be stepped past.
    if (lines.isEmpty())
        m_top += lineHeight(font);
}

void RollWriter::rule()
{
    // 60 twips above and below, so the rule sits in the middle of 120 twips of room.
    m_top += 60;
    addRule(0, m_width);
    m_top += 60;
}

void RollWriter::signature(const QString& name, const QString& caption)
{
    m_top += 600; // room to sign
    // The line starts an eighth in and spans the middle three quarters of the width.
    addRule(m_width / 8, m_width * 3 / 4);
    m_top += 30;
    centred(QStringLiteral("lbl") + name, caption);
}

RollSheet RollWriter::finish()
{
    m_sheet.page.index = 0;
    m_sheet.page.pageCount = 1;
    // m_top is measured from the top margin, so both margins are added back.
    m_sheet.paper.height = m_top + m_sheet.paper.topMargin + m_sheet.paper.bottomMargin;
    return m_sheet;
}
