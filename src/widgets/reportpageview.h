#pragma once

#include "paper/reportlayout.h"
#include "paper/reportpage.h"

#include <QWidget>

// One sheet of a report on screen, at a zoom factor (1.0: its printed size).
class ReportPageView : public QWidget
{
    Q_OBJECT
public:
    ReportPageView(const ReportPaper& paper, QWidget* parent = nullptr);

    // The page stays owned by the caller and must outlive its showing.
    void setPage(const ReportPage* page);
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    QSize sizeHint() const override;

signals:
    void painted(int pageIndex);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double pixelsPerTwip() const;

    ReportPaper m_paper;
    const ReportPage* m_page = nullptr;
    double m_zoom = 1.0;
};
