/*
 * Checks a roll sheet in two passes. First it checks the page model: each item lies inside the
 * printable width, and each text item is unclipped and no wider than its box. Then it saves the
 * sheet as a PDF and reads it back with pdfinfo and pdftotext. run returns standard output, or an
 * empty string on timeout or a non-zero exit code, so a tool that cannot run shows up as a failed
 * match or comparison.
 */
#include "support/rollsheetcheck.h"

#include "paper/reportpainter.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Each tool gets thirty seconds; a failing tool yields an empty string rather than partial
    // output.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Twips to points, with half a point for the tools' rounding.
constexpr double Slack = 0.5;
double points(int twips)
{
    // Twenty twips make a point: a 4000-twip roll is 200 pt wide.
    return twips / 20.0;
}

} // namespace

void CheckRollSheet(const RollSheet& sheet, const QString& path)
{
    QStringList texts;
    for (const ReportItem& item : sheet.page.items) {
        // Items without text are named by their item name in failure messages.
        const QString what = item.text.isEmpty() ? item.name : item.text;
        QVERIFY2(item.box.left() >= 0 && item.box.left() + item.box.width() <= sheet.printableWidth(),
                 qPrintable(what));
        if (item.kind != ReportItem::Text)
            continue;
        QVERIFY2(!item.clipped, qPrintable(what));
        const double width = ReportTextWidth(item.font, item.text);
        QVERIFY2(width <= item.box.width(),
                 qPrintable(QStringLiteral("%1: %2 > %3").arg(what).arg(width).arg(item.box.width())));
        texts << item.text;
    }

    QVERIFY(SaveRollSheetPdf(sheet, QStringLiteral("roll"), path));
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    QVERIFY2(size.hasMatch(), qPrintable(info));
    QVERIFY2(qAbs(size.captured(1).toDouble() - points(sheet.paper.width)) < Slack, qPrintable(info));
    QVERIFY2(qAbs(size.captured(2).toDouble() - points(sheet.paper.height)) < Slack, qPrintable(info));

    // The raw text, with whitespace collapsed, must equal the page's texts joined by single spaces
    // in the order the page lists them.
    QCOMPARE(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")}).simplified(),
        texts.join(QLatin1Char(' ')));

    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    // Both margins are taken as the left margin: with 4000-twip paper and a 200-twip left margin,
    // words must lie between 9.5 and 190.5 pt.
    const double left = points(sheet.paper.leftMargin) - Slack;
    const double right = points(sheet.paper.width - sheet.paper.leftMargin) + Slack;
    int words = 0;
    auto matches = word.globalMatch(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
    while (matches.hasNext()) {
        const QRegularExpressionMatch m = matches.next();
        ++words;
        QVERIFY2(m.captured(1).toDouble() >= left && m.captured(2).toDouble() <= right,
                 qPrintable(QStringLiteral("%1 from %2 to %3 pt, printable %4 to %5")
                                .arg(m.captured(3), m.captured(1), m.captured(2))
                                .arg(left)
                                .arg(right)));
    }
    // Expects at least one word box for each text item.
    QVERIFY(words >= texts.size());
}
