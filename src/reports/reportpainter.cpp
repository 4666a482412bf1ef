#include "reports/reportpainter.h"

#include "reports/reportdocument.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

namespace {

struct FontSpec
{
    int twips; // 20 twips to the point
    bool bold;
};

FontSpec specOf(ReportFont font)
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
    const FontSpec spec = specOf(font);
    QFont result(ReportFontFamily());
    result.setPixelSize(spec.twips);
    result.setBold(spec.bold);
    // Metrics at the twip scale, not hinted to a screen's pixels, so every device lays out alike.
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

void PaintReportPage(QPainter& painter, const ReportPage& page, const ReportPaper& paper)
{
    struct Face
    {
        QFont font;
        QFontMetricsF metrics;
    };
    static const QList<Face> faces = [] {
        QList<Face> table;
        for (ReportFont f : {ReportFont::CafeName, ReportFont::Title, ReportFont::Heading, ReportFont::Detail,
                             ReportFont::PageFooter, ReportFont::Total}) {
            const QFont font = ReportFontFor(f);
            table.append(Face{font, QFontMetricsF(font)});
        }
        return table;
    }();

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
        const Face& face = faces.at(int(item.font));
        if (int(item.font) != currentFont) {
            currentFont = int(item.font);
            painter.setFont(face.font);
        }
        // The lines of a Thai face are taller than the boxes: marks above and below must not be cut.
        const int flags = int(item.alignment) | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
        // A text box cuts off a name that runs into the next column. Numbers, which are centred or
        // right-aligned, are never cut: a shortened amount would read as a wrong one.
        if ((item.alignment & Qt::AlignLeft) && face.metrics.horizontalAdvance(item.text) > item.box.width()) {
            painter.save();
            painter.setClipRect(QRect(item.box.left(), item.box.top() - item.box.height(), item.box.width(),
                                      3 * item.box.height()));
            painter.drawText(item.box, flags, item.text);
            painter.restore();
        } else {
            painter.drawText(item.box, flags, item.text);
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
