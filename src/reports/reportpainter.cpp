#include "reports/reportpainter.h"

#include "reports/reportdocument.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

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
        if (item.text.isEmpty())
            continue;
        const Face& face = table.at(int(item.font));
        if (int(item.font) != currentFont) {
            currentFont = int(item.font);
            painter.setFont(face.font);
        }
        // Placed by hand on the baseline, centred on the box's height: the lines of a Thai face are
        // taller than the boxes, and their marks above and below must not be cut.
        const QRect& box = item.box;
        const double baseline =
            box.top() + (box.height() - face.metrics.ascent() - face.metrics.descent()) / 2 + face.metrics.ascent();
        double x = box.left();
        double width = -1;
        if (item.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
            width = textWidth(face, item.text);
            x += item.alignment & Qt::AlignRight ? box.width() - width : (box.width() - width) / 2;
        }
        if (item.clipped && (width >= 0 ? width : textWidth(face, item.text)) > box.width()) {
            painter.save();
            painter.setClipRect(QRect(box.left(), box.top() - box.height(), box.width(), 3 * box.height()));
            painter.drawText(QPointF(x, baseline), item.text);
            painter.restore();
        } else {
            painter.drawText(QPointF(x, baseline), item.text);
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
