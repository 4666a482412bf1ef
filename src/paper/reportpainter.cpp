#include "paper/reportpainter.h"

#include "paper/reportdocument.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace {

struct FontStyle
{
    int twips; // 20 twips to the point
    bool bold;
};

FontStyle styleOf(ReportFont font)
{
    switch (font) {
    // Sizes chosen so that every heading, the longest title and seven-digit amounts fit their
    // boxes in Garuda, the widest of the three faces.
    case ReportFont::CafeName:
        return {260, true};
    case ReportFont::Title:
        return {220, true};
    case ReportFont::Heading:
        return {180, true};
    case ReportFont::Detail:
    case ReportFont::PageFooter:
        return {160, false};
    case ReportFont::Total:
        return {160, true};
    }
    return {160, false};
}

constexpr int RuleWidth = 15;

} // namespace

QString ReportFontFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const QString& candidate : {QStringLiteral("Garuda"), QStringLiteral("Loma"), QStringLiteral("Norasi")}) {
            if (installed.contains(candidate))
                return candidate;
        }
        return QFont().family();
    }();
    return family;
}

QFont ReportFontFor(ReportFont font)
{
    const FontStyle style = styleOf(font);
    QFont result(ReportFontFamily());
    result.setPixelSize(style.twips);
    result.setBold(style.bold);
    // Metrics at the twip scale, not hinted to a screen's pixels, so every device lays out alike.
    result.setHintingPreference(QFont::PreferNoHinting);
    result.setKerning(false);
    return result;
}

namespace {

struct Face
{
    QFont font;
    QFontMetricsF metrics;
    double ascii[128]; // advance of each ASCII character
};

const QList<Face>& faces()
{
    static const QList<Face> table = [] {
        QList<Face> list;
        for (ReportFont f : {ReportFont::CafeName, ReportFont::Title, ReportFont::Heading, ReportFont::Detail,
                             ReportFont::PageFooter, ReportFont::Total}) {
            const QFont font = ReportFontFor(f);
            Face face{font, QFontMetricsF(font), {}};
            for (int c = 0; c < 128; ++c)
                face.ascii[c] = face.metrics.horizontalAdvance(QChar(c));
            list.append(face);
        }
        return list;
    }();
    return table;
}

// Most texts of a listing are digits and punctuation: without kerning their width is the sum of
// their advances, which spares a second shaping of every number placed by its right edge.
double textWidth(const Face& face, const QString& text)
{
    double width = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 128)
            return face.metrics.horizontalAdvance(text);
        width += face.ascii[c.unicode()];
    }
    return width;
}

} // namespace

double ReportTextWidth(ReportFont font, const QString& text)
{
    return textWidth(faces().at(int(font)), text);
}

ReportTextPlacement PlaceReportText(const ReportItem& item)
{
    // Narrower than this a figure no longer reads as itself: the text is made smaller instead.
    constexpr double MostCondensed = 0.75;
    const Face& face = faces().at(int(item.font));
    const QRect& box = item.box;
    const double natural = textWidth(face, item.text);
    ReportTextPlacement place;
    if (natural > box.width()) {
        if (item.clipped) {
            place.clipped = true;
            place.clip = QRectF(box.left(), box.top() - box.height(), box.width(), 3 * box.height());
        } else {
            place.xScale = box.width() / natural;
            place.yScale = std::min(1.0, place.xScale / MostCondensed);
        }
    }
    // On the baseline, centred on the box's height: the lines of a Thai face are taller than the
    // boxes, and their marks above and below must not be cut.
    const double ascent = face.metrics.ascent() * place.yScale;
    const double descent = face.metrics.descent() * place.yScale;
    const double width = natural * place.xScale;
    double x = box.left();
    if (!place.clipped && (item.alignment & Qt::AlignRight))
        x += box.width() - width;
    else if (!place.clipped && (item.alignment & Qt::AlignHCenter))
        x += (box.width() - width) / 2;
    place.origin = QPointF(x, box.top() + (box.height() - ascent - descent) / 2 + ascent);
    return place;
}

void PaintReportPage(QPainter& painter, const ReportPage& page, const ReportPaper& paper)
{
    const QList<Face>& table = faces();
    painter.save();
    painter.translate(paper.leftMargin, paper.topMargin);
    painter.setPen(QPen(Qt::black, RuleWidth));
    int currentFont = -1;
    for (const ReportItem& item : page.items) {
        if (item.kind == ReportItem::Rule) {
            painter.drawLine(item.box.left(), item.box.top(), item.box.left() + item.box.width(), item.box.top());
            continue;
        }
        if (item.kind == ReportItem::Image) {
            // Unsmoothed: a blurred edge between the modules of a code is what makes it unreadable.
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(item.box, item.image);
            painter.restore();
            continue;
        }
        if (item.text.isEmpty())
            continue;
        if (int(item.font) != currentFont) {
            currentFont = int(item.font);
            painter.setFont(table.at(currentFont).font);
        }
        const ReportTextPlacement place = PlaceReportText(item);
        if (place.clipped) {
            painter.save();
            painter.setClipRect(place.clip);
            painter.drawText(place.origin, item.text);
            painter.restore();
        } else if (place.xScale != 1 || place.yScale != 1) {
            painter.save();
            painter.translate(place.origin);
            painter.scale(place.xScale, place.yScale);
            painter.drawText(QPointF(0, 0), item.text);
            painter.restore();
        } else {
            painter.drawText(place.origin, item.text);
        }
    }
    painter.restore();
}

ReportOutput PaintReportPages(ReportDocument& document, QPagedPaintDevice& device, int first, int last,
                              const ReportProgress& progress)
{
    QPainter painter;
    if (!painter.begin(&device))
        return ReportOutput::Failed;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double scale = device.logicalDpiX() / 1440.0;
    const int total = last - first + 1;
    bool newPage = false;
    bool failed = false;
    const bool complete = document.forEachPage(first, last, [&](const ReportPage& page) {
        if (newPage && !device.newPage()) {
            failed = true;
            return false;
        }
        newPage = true;
        painter.save();
        painter.scale(scale, device.logicalDpiY() / 1440.0);
        PaintReportPage(painter, page, document.paper());
        painter.restore();
        return !progress || progress(page.index - first + 1, total);
    });
    if (!painter.end() || failed)
        return ReportOutput::Failed;
    return complete ? ReportOutput::Done : ReportOutput::Cancelled;
}
