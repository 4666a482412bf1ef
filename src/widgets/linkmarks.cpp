/*
 * Draws the three link marks with a painter and caches each one as a 12-pixel icon. It builds both
 * the tooltip text and the panel legend from one table of marks and meanings, so the two list them
 * in the same order. The marks differ in inner shape as well as fill: a plain dot, a white disc
 * with a diagonal stroke, and a disc with a vertical stroke over a point.
 */
#include "widgets/linkmarks.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
struct Meaning {
    LinkMarks::Mark mark;
    QString text;
};

// Built once, on the first call. Its order sets the order of the legend rows and tooltip lines.
const QList<Meaning>& meanings()
{
    static const QList<Meaning> list{
        {LinkMarks::Linked, QStringLiteral("จุดน้ำเงิน: เชื่อมต่ออยู่")},
        {LinkMarks::Unlinked, QStringLiteral("วงขาวมีขีด: ไม่ได้เชื่อมต่อ (เครื่องปิดหรือสายหลุด)")},
        {LinkMarks::Unlocked, QStringLiteral("จุดเหลืองมี ! : ว่างอยู่แต่หน้าจอไม่ได้ล็อก")},
    };
    return list;
}
} // namespace

void LinkMarks::paint(QPainter& painter, const QRectF& place, Mark mark)
{
    if (mark == None)
        return;
    // save() and restore() leave the caller's pen, brush and render hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is an eighth of the width, but never under 1 pixel: 12 pixels give 1.5.
    const qreal line = std::max<qreal>(1, place.width() / 8);
    const QColor dark(0x26, 0x32, 0x38);
    // Inset by half a stroke so the outline, which is centred on the edge, stays inside `place`:
    // at 12 pixels the dot spans 0.75 to 11.25.
    const QRectF dot = place.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    switch (mark) {
    case Linked:
        painter.setPen(QPen(Qt::white, line));
        painter.setBrush(QColor(0x15, 0x65, 0xc0));
        painter.drawEllipse(dot);
        break;
    case Unlinked: {
        painter.setPen(QPen(dark, line));
        painter.setBrush(Qt::white);
        painter.drawEllipse(dot);
        // The diagonal spans the middle half of the disc: for a 10.5-wide dot it starts 2.625 in
        // from each side.
        const QRectF inner =
            dot.adjusted(dot.width() / 4, dot.height() / 4, -dot.width() / 4, -dot.height() / 4);
        painter.drawLine(inner.bottomLeft(), inner.topRight());
        break;
    }
    case Unlocked: {
        painter.setPen(QPen(dark, line));
        painter.setBrush(QColor(0xff, 0xc1, 0x07));
        painter.drawEllipse(dot);
        const qreal x = dot.center().x();
        // The stroke runs from 22% to 58% of the dot's height. The point at 76% is drawn at the
        // pen's width.
        painter.drawLine(QPointF(x, dot.top() + dot.height() * 0.22),
                         QPointF(x, dot.top() + dot.height() * 0.58));
        painter.drawPoint(QPointF(x, dot.top() + dot.height() * 0.76));
        break;
    }
    case None:
        break;
    }
    painter.restore();
}

QIcon LinkMarks::icon(Mark mark)
{
    const auto make = [](Mark mark) {
        QPixmap picture(12, 12);
        // A new QPixmap's content is undefined, so it is cleared before painting.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(painter, QRectF(0, 0, 12, 12), mark);
        // Painting ends before the pixmap is turned into the icon.
        painter.end();
        return QIcon(picture);
    };
    // Each icon is made on the first call and returned from these statics afterwards.
    static const QIcon linked = make(Linked);
    static const QIcon unlinked = make(Unlinked);
    static const QIcon unlocked = make(Unlocked);
    switch (mark) {
    case Linked:
        return linked;
    case Unlinked:
        return unlinked;
    case Unlocked:
        return unlocked;
    case None:
        break;
    }
    return {};
}

QString LinkMarks::legendText()
{
    QStringList lines{QStringLiteral("เครื่องหมายที่เครื่องลูกที่ลงทะเบียนแล้ว:")};
    for (const Meaning& meaning : meanings())
        lines << meaning.text;
    // The line for unmarked stations comes after the table, so it is in the tooltip but not in the
    // panel rows.
    lines << QStringLiteral("ไม่มีเครื่องหมาย: เครื่องที่ยังไม่ได้ลงทะเบียน หรือไม่ทราบสถานะ");
    return lines.join(QLatin1Char('\n'));
}

QWidget* LinkMarks::legend(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("LinkLegend"));
    // One meaning a line: narrow enough for any panel.
    auto* layout = new QVBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (const Meaning& meaning : meanings()) {
        auto* row = new QHBoxLayout;
        auto* picture = new QLabel(line);
        picture->setPixmap(icon(meaning.mark).pixmap(12, 12));
        row->addWidget(picture);
        // Stretch factor 1 gives the text the spare width, and the picture keeps its own size.
        row->addWidget(new QLabel(meaning.text, line), 1);
        layout->addLayout(row);
    }
    // The tooltip adds the heading and the unmarked case to the rows.
    line->setToolTip(legendText());
    return line;
}
