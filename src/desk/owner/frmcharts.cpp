/*
 * A dialog with three chart tabs over a date range: income by day (or by hour for a single day),
 * income by hour, and station use. chartView builds each tab once, on first showing. It reads the
 * figures, keeps in m_figures a maker closure holding them plus any notes, and installs a chart
 * from the maker. showNotes puts the current tab's notes under the tabs. Saving asks the same
 * maker for a fresh chart, lays it on a ChartSheet page, and writes a PNG or a PDF through
 * QSaveFile.
 */
#include "desk/owner/frmcharts.h"

#include "base/filenames.h"
#include "base/formatting.h"
#include "base/messages.h"
#include "desk/owner/chartsheet.h"
#include "desk/owner/ownercharts.h"
#include "domain/yearfigures.h"
#include "paper/reportpainter.h"
#include "paper/reportpdfwriter.h"
#include "store/connection.h"
#include "widgets/windowkeys.h"

#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QChartView* emptyView(QWidget* parent, const QString& name)
{
    auto* view = new QChartView(parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

} // namespace

FrmCharts::FrmCharts(QDate first, QDate last, const QString& shopName, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCharts"));
    setWindowTitle(QStringLiteral("ภาพรวมรายได้"));
    // The file stem is the one date for a single day, or the two dates joined for a range.
    m_fileStem = first == last ? DateToThaiText(first)
                               : QStringLiteral("%1 ถึง %2").arg(DateToThaiText(first), DateToThaiText(last));

    m_first = first;
    m_last = last;
    m_shopName = shopName;
    // One Figures per tab, at the tab's index.
    m_figures.resize(3);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabCharts"));
    // Each chart is read and drawn when its tab is first shown: the window opens on the first.
    m_tabs->addTab(emptyView(this, QStringLiteral("chtDays")), QStringLiteral("รายได้รายวัน"));
    m_tabs->addTab(emptyView(this, QStringLiteral("chtHours")), QStringLiteral("ตามชั่วโมง"));
    m_tabs->addTab(emptyView(this, QStringLiteral("chtStations")), QStringLiteral("การใช้เครื่อง"));
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("lblNote"));
    m_note->setWordWrap(true);
    // The first tab is drawn before currentChanged is connected. That signal only reports later
    // changes, so the first tab would otherwise stay empty.
    chartView(0);
    showNotes();
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        chartView(index);
        showNotes();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("วันที่ %1 ถึง %2").arg(DateToThaiText(first), DateToThaiText(last)), this));
    layout->addWidget(m_tabs);
    layout->addWidget(m_note);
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
    // A tab whose maker is set has already been drawn. A widget that is not a QChartView gives
    // null.
    if (!view || m_figures.at(index).make)
        return view;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        Figures& figures = m_figures[index];
        // The figures are read once: a saved page draws its chart afresh from them.
        if (index == 0 && m_first == m_last) {
            // One bar would say nothing: a single day is shown by its hours.
            figures.make = [hours = IncomeByHour(CounterConnection(), m_first, m_last)] {
                return OwnerCharts::incomeByHour(hours, QStringLiteral("รายได้สุทธิของวันตามชั่วโมงที่ชำระ"));
            };
        } else if (index == 0) {
            figures.make = [days = IncomeByDay(CounterConnection(), m_first, m_last)] {
                return OwnerCharts::incomeByDay(days);
            };
        } else if (index == 1) {
            figures.make = [hours = IncomeByHour(CounterConnection(), m_first, m_last)] {
                return OwnerCharts::incomeByHour(hours);
            };
        } else {
            // Only the station tab has notes, which come from the same figures as its chart.
            const QList<StationUse> stations = StationUseShares(CounterConnection(), m_first, m_last);
            figures.notes = OwnerCharts::stationUseNotes(stations);
            figures.make = [stations] { return OwnerCharts::stationUse(stations); };
        }
        // The view lets go of its empty chart without deleting it.
        QChart* empty = view->chart();
        view->setChart(figures.make());
        // The view has released the empty chart, so it is deleted here.
        delete empty;
    } catch (...) {
        // On any failure the tab's entry is cleared so a later visit reads again, the cursor is
        // restored, and the exception passes on.
        m_figures[index] = {};
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    return view;
}

void FrmCharts::showNotes()
{
    const QStringList& notes = m_figures.at(m_tabs->currentIndex()).notes;
    // The notes are joined with spaces, and the label is hidden when there are none.
    m_note->setText(notes.join(QLatin1Char(' ')));
    m_note->setVisible(!notes.isEmpty());
}

ReportPage FrmCharts::sheet(double pixelsPerTwip)
{
    const int index = m_tabs->currentIndex();
    // Makes sure the current tab's maker exists before it is used.
    chartView(index);
    const Figures& figures = m_figures.at(index);
    // The page receives its own new chart from the kept figures, so the chart on screen is left
    // alone.
    return ChartSheet::build(std::unique_ptr<QChart>(figures.make()), m_shopName, m_first, m_last,
                             figures.notes, pixelsPerTwip);
}

bool FrmCharts::saveChart(bool pdf)
{
    QChartView* view = chartView(m_tabs->currentIndex());
    if (!view)
        return false;
    const QString extension = pdf ? QStringLiteral(".pdf") : QStringLiteral(".png");
    const QString filter = pdf ? QStringLiteral("ไฟล์ PDF (*.pdf)") : QStringLiteral("ภาพ PNG (*.png)");
    const QString suggested = FileNames::suggestedPath(
        QStringLiteral("กราฟ"), m_tabs->tabText(m_tabs->currentIndex()) + QLatin1Char(' ') + m_fileStem,
        extension.mid(1));
    // When m_chooseFile is set it picks the path instead of the file dialog. An empty path means
    // cancelled.
    QString path = m_chooseFile
                       ? m_chooseFile(suggested, filter)
                       : QFileDialog::getSaveFileName(this, QStringLiteral("บันทึกแผนภูมิ"), suggested, filter,
                                                      nullptr, QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return false;
    // The extension is added unless the name already ends with it, in any letter case.
    if (!path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;

    // A PNG of 144 dots to the inch, one pixel of the drawing to one of the page; twice that for PDF.
    constexpr double PngPixelsPerTwip = 0.1;
    const ReportPaper paper = ChartSheet::paper();
    // For A4 landscape, about 16838 by 11906 twips, the PNG is about 1684 by 1191 pixels. The
    // PDF's picture is drawn at twice that resolution.
    const ReportPage page = sheet(pdf ? 2 * PngPixelsPerTwip : PngPixelsPerTwip);
    QSaveFile file(path);
    bool written = false;
    if (pdf) {
        // Open, write and commit run in order, and any failure stops the chain before commit, so
        // the target file is not replaced. The PDF takes its title from the chart on screen.
        written = file.open(QIODevice::WriteOnly) &&
                  WriteReportPdf(file, {page}, paper, view->chart()->title()) && file.commit();
    } else {
        QImage image(qRound(paper.width * PngPixelsPerTwip), qRound(paper.height * PngPixelsPerTwip),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The page is laid out in twips, so the painter scales twips down to pixels.
        painter.scale(PngPixelsPerTwip, PngPixelsPerTwip);
        PaintReportPage(painter, page, paper);
        // Painting is ended before the image is saved.
        painter.end();
        written = file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
    }
    // Any failed step is reported with the path in the platform's own separators.
    if (!written) {
        ShowError(QStringLiteral("บันทึกไฟล์ %1 ไม่ได้").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    ShowDone(FileNames::savedMessage(path));
    return true;
}
