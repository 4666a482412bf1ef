/*
 * Turns a QChart into a one-page landscape report page. The page holds a header with the cafe
 * name, chart title and date range, then the chart picture, the chart's own texts redone as report
 * text items, and notes at the bottom. The chart is laid out in a scene at one unit per ten twips.
 * Its text items are copied out with positions converted back to twips, then hidden, and the rest
 * is rendered to an image at the given pixels per twip. Keeping the texts as items lets the page
 * draw them in report fonts instead of inside the bitmap.
 */
#include "desk/owner/chartsheet.h"

#include "base/formatting.h"
#include "paper/reportpainter.h"

#include <QAbstractAxis>
#include <QChart>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QPainter>
#include <QTextDocument>

namespace {

// The chart is laid out in units of ten twips, in which the report fonts keep whole pixel sizes.
constexpr int TwipsPerUnit = 10;
// Height in twips of the date line and of each note line.
constexpr int LineHeight = 300;
// Twips from the top of the printable area to the chart box, just below the date line, which ends
// at 1150.
constexpr int ChartTop = 1250;

QFont sceneFont(ReportFont font)
{
    QFont scaled = ReportFontFor(font);
    // Dividing by ten converts the size to scene units; for example, a pixel size of 120 becomes
    // 12.
    scaled.setPixelSize(scaled.pixelSize() / TwipsPerUnit);
    return scaled;
}

ReportItem text(const QString& name, const QRect& box, const QString& text, ReportFont font,
                Qt::Alignment alignment = Qt::AlignHCenter)
{
    ReportItem item;
    item.band = ReportBand::ReportHeader;
    item.name = name;
    item.box = box;
    item.text = text;
    item.font = font;
    item.alignment = alignment;
    return item;
}

// Lays the chart out again until its labels settle: thinning them out changes the axis, which
// asks for another layout.
void settle(QChart* chart)
{
    // Capped at four rounds. Each round delivers pending layout requests, then applies the layout.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        chart->layout()->activate();
    }
}

} // namespace

ReportPaper ChartSheet::paper()
{
    ReportPaper landscape;
    landscape.width = 16838;
    landscape.height = 11906;
    landscape.leftMargin = 567;
    landscape.topMargin = 567;
    landscape.bottomMargin = 567;
    return landscape;
}

ReportPage ChartSheet::build(std::unique_ptr<QChart> owned, const QString& cafeName, QDate first, QDate last,
                             const QStringList& notes, double pixelsPerTwip)
{
    const ReportPaper sheet = paper();
    // From here on, page coordinates are twips inside the margins; the width here is 16838 - 2 ×
    // 567 = 15704.
    const int width = sheet.width - 2 * sheet.leftMargin;
    // Each note takes one line up from the bottom of the printable height; two notes raise
    // notesTop by 600.
    const int notesTop = sheet.printableHeight() - int(notes.size()) * LineHeight;
    // The chart stops half a line above the notes, and both sizes are rounded down to whole units.
    // For example, 15704 twips gives 1570 units, or 15700 twips, and the box is moved right by
    // (15704 - 15700) / 2 = 2 twips to centre it.
    const QSize units(width / TwipsPerUnit, (notesTop - ChartTop - LineHeight / 2) / TwipsPerUnit);
    const QRect chartBox((width - units.width() * TwipsPerUnit) / 2, ChartTop, units.width() * TwipsPerUnit,
                         units.height() * TwipsPerUnit);

    ReportPage page;
    page.pageCount = 1;
    page.items << text(QStringLiteral("lblCafeName"), QRect(0, 0, width, 420), cafeName, ReportFont::CafeName)
               << text(QStringLiteral("lblTitle"), QRect(0, 450, width, 380), owned->title(),
                       ReportFont::Title)
               << text(QStringLiteral("lblRange"), QRect(0, 850, width, LineHeight),
                       QStringLiteral("วันที่ %1 ถึง %2").arg(DateToThaiText(first), DateToThaiText(last)),
                       ReportFont::Heading);

    // The title is the page's; the rest in the report fonts, so that the page's texts take the
    // places the chart gives them.
    QGraphicsScene scene;
    // The scene owns the chart once it is added, and deletes it when the scene goes out of scope
    // at the end of this function.
    QChart* chart = owned.release();
    scene.addItem(chart);
    chart->setTitle(QString());
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->legend()->setFont(sceneFont(ReportFont::Detail));
    for (QAbstractAxis* axis : chart->axes()) {
        axis->setLabelsFont(sceneFont(ReportFont::Detail));
        axis->setTitleFont(sceneFont(ReportFont::Heading));
    }
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(units)));
    settle(chart);

    QList<QGraphicsTextItem*> texts;
    // Ascending stacking order keeps the copied texts in the chart's own paint order.
    for (QGraphicsItem* item : scene.items(Qt::AscendingOrder)) {
        auto* textItem = qobject_cast<QGraphicsTextItem*>(item->toGraphicsObject());
        if (!textItem || !textItem->isVisible() || textItem->toPlainText().trimmed().isEmpty())
            continue;
        texts << textItem;
        // The document margin is trimmed so the box fits the text itself, not the padding around
        // it.
        const qreal margin = textItem->document()->documentMargin();
        const QRectF inner =
            textItem->mapRectToScene(textItem->boundingRect().adjusted(margin, margin, -margin, -margin));
        // Scene units become twips, offset by the chart box; a label at scene x 10.4 lands 104
        // twips to the right of the box's left edge.
        const QRect box(chartBox.left() + qRound(inner.left() * TwipsPerUnit),
                        chartBox.top() + qRound(inner.top() * TwipsPerUnit),
                        qRound(inner.width() * TwipsPerUnit), qRound(inner.height() * TwipsPerUnit));
        page.items << text(QStringLiteral("txtChart"), box, textItem->toPlainText(),
                           textItem->font().bold() ? ReportFont::Heading : ReportFont::Detail);
    }

    // The drawing without its texts, which the page carries as texts.
    for (QGraphicsTextItem* textItem : texts)
        textItem->hide();
    // The image size follows the chart box and the caller's resolution; at 0.1 pixels per twip, a
    // 15700-twip box is 1570 pixels wide.
    QImage picture(qRound(chartBox.width() * pixelsPerTwip), qRound(chartBox.height() * pixelsPerTwip),
                   QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(picture.rect()), QRectF(QPointF(0, 0), QSizeF(units)));
    }
    ReportItem drawing;
    drawing.kind = ReportItem::Image;
    drawing.band = ReportBand::ReportHeader;
    drawing.name = QStringLiteral("imgChart");
    drawing.box = chartBox;
    drawing.image = picture;
    // Under the texts, which are painted after it.
    page.items.insert(3, drawing);

    // Notes stack downward from notesTop, one left-aligned line each, in the order given.
    for (qsizetype i = 0; i < notes.size(); ++i)
        page.items << text(QStringLiteral("lblNote"),
                           QRect(0, notesTop + int(i) * LineHeight, width, LineHeight), notes.at(i),
                           ReportFont::Detail, Qt::AlignLeft);
    return page;
}
