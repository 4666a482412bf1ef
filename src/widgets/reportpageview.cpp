/*
 * This file is a widget sized to the paper at the current zoom. It paints the page it is given,
 * scaled from twips to pixels, and then emits painted with that page's index.
 */
#include "widgets/reportpageview.h"

#include "paper/reportpainter.h"

#include <QPaintEvent>
#include <QPainter>

ReportPageView::ReportPageView(const ReportPaper& paper, QWidget* parent) : QWidget(parent), m_paper(paper)
{
    setObjectName(QStringLiteral("PageView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(sizeHint());
}

void ReportPageView::setPage(const ReportPage* page)
{
    m_page = page;
    update();
}

void ReportPageView::setZoom(double zoom)
{
    m_zoom = zoom;
    // The fixed size follows the zoom, so a scroll area holding the view scrolls over the whole
    // sheet.
    setFixedSize(sizeHint());
    update();
}

double ReportPageView::pixelsPerTwip() const
{
    // There are 1440 twips to an inch. At zoom 1.0 and 96 dpi, a sheet 11,520 twips wide becomes
    // 768 pixels.
    return m_zoom * logicalDpiX() / 1440.0;
}

QSize ReportPageView::sizeHint() const
{
    return QSize(qRound(m_paper.width * pixelsPerTwip()), qRound(m_paper.height * pixelsPerTwip()));
}

void ReportPageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The widget is marked opaque, so nothing is drawn beneath it, and the area must be filled
    // white even with no page.
    painter.fillRect(event->rect(), Qt::white);
    if (!m_page)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(pixelsPerTwip(), pixelsPerTwip());
    PaintReportPage(painter, *m_page, m_paper);
    emit painted(m_page->index);
}
