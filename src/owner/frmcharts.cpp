/*
 * Shows three charts for a date range in tabs: income by day, income by hour, and station use. It
 * also saves the current chart as PNG or PDF. Each tab starts with an empty chart view. chartView
 * builds a tab's chart from the owner figures on first use and records the tab in m_built, so
 * later calls reuse it. saveChart asks for a path, through m_chooseFile when that is set, and
 * renders the current view into the file.
 */
#include "owner/frmcharts.h"

#include "common/filenames.h"
#include "common/formatting.h"
#include "common/messages.h"
#include "common/windowkeys.h"
#include "owner/ownercharts.h"
#include "owner/yearfigures.h"

#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A placeholder view holding its own empty chart until chartView replaces it.
QChartView* emptyView(QWidget* parent, const QString& name)
{
    auto* view = new QChartView(parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

} // namespace

FrmCharts::FrmCharts(QDate first, QDate last, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCharts"));
    setWindowTitle(QStringLiteral("ภาพรวมรายได้"));
    // When the first and last day are the same, file names carry one date; otherwise they carry
    // both.
    m_fileStem = first == last ? DateToThaiText(first)
                               : QStringLiteral("%1 ถึง %2").arg(DateToThaiText(first), DateToThaiText(last));

    m_first = first;
    m_last = last;
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabCharts"));
    // Each chart is read and drawn when its tab is first shown: the window opens on the first.
    m_tabs->addTab(emptyView(this, QStringLiteral("chtDays")), QStringLiteral("รายได้รายวัน"));
    m_tabs->addTab(emptyView(this, QStringLiteral("chtHours")), QStringLiteral("ตามชั่วโมง"));
    m_tabs->addTab(emptyView(this, QStringLiteral("chtStations")), QStringLiteral("การใช้เครื่อง"));
    // The first tab is built directly, because the currentChanged connection is made only after
    // the tabs exist.
    chartView(0);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { chartView(index); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("วันที่ %1 ถึง %2").arg(DateToThaiText(first), DateToThaiText(last)), this));
    layout->addWidget(m_tabs);
    auto* png = new QPushButton(QStringLiteral("บันทึก PNG"), this);
    png->setObjectName(QStringLiteral("cmdPng"));
    auto* pdf = new QPushButton(QStringLiteral("บันทึก PDF"), this);
    pdf->setObjectName(QStringLiteral("cmdPdf"));
    auto* close = new QPushButton(QStringLiteral("ESC - ปิด"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(png);
    buttons->addWidget(pdf);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(png, &QPushButton::clicked, this, [this] { saveChart(false); });
    connect(pdf, &QPushButton::clicked, this, [this] { saveChart(true); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The handler returns true only for Escape, which it takes as closing; other keys pass on.
    WindowKeys::install(this, [this](QKeyEvent* event) {
        if (event->key() != Qt::Key_Escape)
            return false;
        reject();
        return true;
    });
    resize(1000, 620);
}

QChartView* FrmCharts::chartView(int index)
{
    auto* view = qobject_cast<QChartView*>(m_tabs->widget(index));
    // An index outside the tabs gives null, and an already built tab returns its view unchanged.
    if (!view || m_built.contains(index))
        return view;
    // If building throws, the catch restores the cursor and rethrows. The tab is then not marked
    // built, so the next show tries again.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Tab 0 shows income by day, tab 1 income by hour, and any other index station use.
        QChart* chart = index == 0   ? OwnerCharts::incomeByDay(IncomeByDay(m_first, m_last))
                        : index == 1 ? OwnerCharts::incomeByHour(IncomeByHour(m_first, m_last))
                                     : OwnerCharts::stationUse(StationUseShares(m_first, m_last));
        // The view lets go of its empty chart without deleting it.
        QChart* empty = view->chart();
        view->setChart(chart);
        delete empty;
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // A tab is marked only after its chart is in place.
    m_built.insert(index);
    return view;
}

bool FrmCharts::saveChart(bool pdf)
{
    // chartView returns the current tab's view, building its chart first if it has none yet.
    QChartView* view = chartView(m_tabs->currentIndex());
    if (!view)
        return false;
    const QString extension = pdf ? QStringLiteral(".pdf") : QStringLiteral(".png");
    const QString filter = pdf ? QStringLiteral("ไฟล์ PDF (*.pdf)") : QStringLiteral("ภาพ PNG (*.png)");
    // The suggested name joins the tab's text with m_fileStem; the extension is passed without its
    // dot.
    const QString suggested = FileNames::suggestedPath(
        QStringLiteral("กราฟ"), m_tabs->tabText(m_tabs->currentIndex()) + QLatin1Char(' ') + m_fileStem,
        extension.mid(1));
    QString path = m_chooseFile
                       ? m_chooseFile(suggested, filter)
                       : QFileDialog::getSaveFileName(this, QStringLiteral("บันทึกแผนภูมิ"), suggested, filter,
                                                      nullptr, QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return false;
    // Appends the extension only when it is missing in any letter case.
    if (!path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;

    bool written = false;
    if (pdf) {
        // The PDF is landscape, and written is true only when the painter both began and ended on
        // the writer.
        QPdfWriter writer(path);
        writer.setTitle(view->chart()->title());
        writer.setPageOrientation(QPageLayout::Landscape);
        QPainter painter;
        if (painter.begin(&writer)) {
            view->render(&painter);
            written = painter.end();
        }
    } else {
        // The PNG is the view as grabbed from its widget, at its current size.
        written = view->grab().save(path, "PNG");
    }
    if (!written) {
        ShowError(QStringLiteral("บันทึกไฟล์ %1 ไม่ได้").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    ShowDone(FileNames::savedMessage(path));
    return true;
}
