/*
 * The preview dialog names each toolbar action by a key. toolbarClick dispatches on that key,
 * whether it comes from a click or from handleKey. showPage clamps the index and takes the page
 * from a cache or builds it from the document. It copies the page into m_page, which the view
 * points at, and then syncs the controls. Printing and saving hand the document to paper functions
 * with a progress callback, so the progress dialog's cancel can stop them.
 */
#include "widgets/reportpreview.h"

#include "base/filenames.h"
#include "base/formatting.h"
#include "base/messages.h"
#include "paper/reportdocument.h"
#include "paper/reportexport.h"
#include "widgets/reportpageview.h"
#include "widgets/windowkeys.h"
#include "widgets/windowparts.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The object name is the key on which toolbarClick and updateControls act.
QAction* addCommand(QToolBar* bar, const QString& key, const QIcon& icon, const QString& caption,
                    const QString& toolTip)
{
    QAction* action = bar->addAction(icon, caption);
    action->setObjectName(key);
    action->setToolTip(toolTip);
    return action;
}

// Qt's own save-file dialog, which speaks Thai, modal to the preview only.
QString chooseFile(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)
{
    QFileDialog dialog(parent, caption, suggested, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (runModalToOwner(dialog) != QDialog::Accepted)
        return QString();
    // The result is the first chosen path, or empty when the dialog was dismissed.
    return dialog.selectedFiles().value(0);
}

} // namespace

ReportPreview::ReportPreview(ReportDocument& document, QWidget* parent)
    : QDialog(parent), m_document(document), m_pages(16)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(document.title());
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("PreviewToolbar"));
    QStyle* s = style();
    addCommand(m_toolbar, QStringLiteral("First"), s->standardIcon(QStyle::SP_MediaSkipBackward), QString(),
               QStringLiteral("หน้าแรก"));
    addCommand(m_toolbar, QStringLiteral("Previous"), s->standardIcon(QStyle::SP_MediaSeekBackward), QString(),
               QStringLiteral("หน้าก่อน"));
    m_pageNumber = new QSpinBox(m_toolbar);
    m_pageNumber->setObjectName(QStringLiteral("PageNumber"));
    m_pageNumber->setRange(1, m_document.pageCount());
    // Without keyboard tracking, a typed number shows its page only once typing ends, not at each
    // digit.
    m_pageNumber->setKeyboardTracking(false);
    m_toolbar->addWidget(m_pageNumber);
    m_pageCount = new QLabel(QStringLiteral(" / %1 ").arg(m_document.pageCount()), m_toolbar);
    m_toolbar->addWidget(m_pageCount);
    addCommand(m_toolbar, QStringLiteral("Next"), s->standardIcon(QStyle::SP_MediaSeekForward), QString(),
               QStringLiteral("หน้าถัดไป"));
    addCommand(m_toolbar, QStringLiteral("Last"), s->standardIcon(QStyle::SP_MediaSkipForward), QString(),
               QStringLiteral("หน้าสุดท้าย"));
    m_toolbar->addSeparator();
    m_zoom = new QComboBox(m_toolbar);
    m_zoom->setObjectName(QStringLiteral("Zoom"));
    for (int percent : {50, 75, 100, 125, 150, 200})
        m_zoom->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    // Index 2 is the 100% entry, matching the view's starting zoom of 1.0.
    m_zoom->setCurrentIndex(2);
    m_toolbar->addWidget(m_zoom);
    m_toolbar->addSeparator();
    // This applies to every button. The navigation buttons have no caption, so they still show
    // only their icon.
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addCommand(m_toolbar, QStringLiteral("Print"), QIcon(QStringLiteral(":/icons/report.svg")), QStringLiteral("พิมพ์"),
               QStringLiteral("พิมพ์รายงาน"));
    addCommand(m_toolbar, QStringLiteral("Pdf"), QIcon(QStringLiteral(":/icons/save.svg")), QStringLiteral("PDF"),
               QStringLiteral("บันทึกรายงานเป็นไฟล์ PDF"));
    addCommand(m_toolbar, QStringLiteral("Csv"), QIcon(QStringLiteral(":/icons/save.svg")), QStringLiteral("CSV"),
               QStringLiteral("บันทึกรายการเป็นไฟล์ CSV สำหรับโปรแกรมตารางคำนวณ"));
    addCommand(m_toolbar, QStringLiteral("Close"), QIcon(QStringLiteral(":/icons/exit.svg")), QStringLiteral("ปิด"),
               QStringLiteral("ปิดหน้าตัวอย่าง"));
    connect(m_toolbar, &QToolBar::actionTriggered, this, [this](QAction* action) { toolbarClick(action->objectName()); });
    // The spin box counts from one, while pages count from zero.
    connect(m_pageNumber, &QSpinBox::valueChanged, this, [this](int number) { showPage(number - 1); });
    connect(m_zoom, &QComboBox::currentIndexChanged, this, [this] { setZoom(m_zoom->currentData().toDouble()); });
    layout->addWidget(m_toolbar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PageArea"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_view = new ReportPageView(m_document.paper(), m_scroll);
    connect(m_view, &ReportPageView::painted, this, &ReportPreview::pagePainted);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll);

    WindowKeys::install(this, [this](QKeyEvent* event) { return handleKey(event); });
    // Showing the first page before the resize means the window opens at the page's width plus
    // some room.
    showPage(0);
    resize(m_view->width() + 60, 900);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::showPage(int index)
{
    // Stepping past either end is clamped back. For example, Next on the last page shows that same
    // page again.
    index = std::clamp(index, 0, m_document.pageCount() - 1);
    // The cached page is copied into m_page because the cache may evict it later. The view keeps
    // pointing at m_page, which stays put.
    if (ReportPage* cached = m_pages.object(index)) {
        m_page = *cached;
    } else {
        m_page = m_document.page(index);
        // The cache takes ownership of the new copy.
        m_pages.insert(index, new ReportPage(m_page));
    }
    m_current = index;
    m_view->setPage(&m_page);
    updateControls();
}

double ReportPreview::zoom() const
{
    return m_view->zoom();
}

void ReportPreview::setZoom(double zoom)
{
    m_view->setZoom(zoom);
    // A zoom not in the list leaves the combo as it is. Setting the index calls setZoom again with
    // the same value, and that call ends here because the index then matches.
    const int index = m_zoom->findData(zoom);
    if (index >= 0 && index != m_zoom->currentIndex())
        m_zoom->setCurrentIndex(index);
}

void ReportPreview::updateControls()
{
    // Blocking stops the value set here from running showPage again.
    const QSignalBlocker blocker(m_pageNumber);
    m_pageNumber->setValue(m_current + 1);
    const bool first = m_current == 0;
    const bool last = m_current == m_document.pageCount() - 1;
    for (QAction* action : m_toolbar->actions()) {
        const QString key = action->objectName();
        if (key == QLatin1String("First") || key == QLatin1String("Previous"))
            action->setEnabled(!first);
        else if (key == QLatin1String("Next") || key == QLatin1String("Last"))
            action->setEnabled(!last);
    }
}

void ReportPreview::toolbarClick(const QString& key)
{
    if (key == QLatin1String("First"))
        showPage(0);
    else if (key == QLatin1String("Previous"))
        showPage(m_current - 1);
    else if (key == QLatin1String("Next"))
        showPage(m_current + 1);
    else if (key == QLatin1String("Last"))
        showPage(m_document.pageCount() - 1);
    else if (key == QLatin1String("Print"))
        printReport();
    else if (key == QLatin1String("Pdf"))
        saveAs(true);
    else if (key == QLatin1String("Csv"))
        saveAs(false);
    else if (key == QLatin1String("Close"))
        accept();
}

bool ReportPreview::handleKey(const QKeyEvent* event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageDown:
        toolbarClick(QStringLiteral("Next"));
        return true;
    case Qt::Key_PageUp:
        toolbarClick(QStringLiteral("Previous"));
        return true;
    case Qt::Key_Home:
        // Plain Home and End are left to the focused widget; only with Control do they jump to the
        // first or last page.
        if (!control)
            return false;
        toolbarClick(QStringLiteral("First"));
        return true;
    case Qt::Key_End:
        if (!control)
            return false;
        toolbarClick(QStringLiteral("Last"));
        return true;
    case Qt::Key_Escape:
        toolbarClick(QStringLiteral("Close"));
        return true;
    default:
        return false;
    }
}

void ReportPreview::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    // The sheet is A4 portrait with no margins, for a layout measured from the sheet's corner.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    // The layout places everything from the sheet's corner, as in the PDF.
    printer.setFullPage(true);
    // The print dialog offers its "print to file" under this name, extension and all.
    printer.setDocName(QFileInfo(suggestedPath(QStringLiteral("pdf"))).fileName());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, m_document.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    // Qt's print to file loses the Thai marks in the file's text; saving as PDF is our own command.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    if (runModalToOwner(dialog) != QDialog::Accepted)
        return;

    int first = 0;
    int last = m_document.pageCount() - 1;
    // The dialog's page numbers start at one. For example, pages 3 to 5 print as indices 2 to 4.
    if (printer.printRange() == QPrinter::PageRange) {
        first = printer.fromPage() - 1;
        last = printer.toPage() - 1;
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_current;
    }
    QProgressDialog progress(QStringLiteral("กำลังพิมพ์รายงาน"), QStringLiteral("ยกเลิก"), 0, last - first + 1, this);
    progress.setWindowModality(Qt::WindowModal);
    // The progress dialog shows only once the job has run for half a second.
    progress.setMinimumDuration(500);
    // Returning false from the callback, once the user cancels, stops the painting.
    const ReportOutput result = PaintReportPages(m_document, printer, first, last, [&](int done, int) {
        progress.setValue(done);
        return !progress.wasCanceled();
    });
    progress.reset();
    if (result == ReportOutput::Cancelled)
        printer.abort();
    else if (result == ReportOutput::Failed)
        ShowError(QStringLiteral("พิมพ์รายงานไม่ได้"));
}

void ReportPreview::saveAs(bool pdf)
{
    const QString extension = pdf ? QStringLiteral(".pdf") : QStringLiteral(".csv");
    const QString caption = pdf ? QStringLiteral("บันทึกรายงานเป็น PDF") : QStringLiteral("บันทึกรายการเป็น CSV");
    const QString filter = pdf ? QStringLiteral("ไฟล์ PDF (*.pdf)") : QStringLiteral("ไฟล์ CSV (*.csv)");
    const QString suggested = suggestedPath(extension.mid(1));
    // A chooser set with setFileChooser takes the place of the dialog.
    QString path = m_chooseFile ? m_chooseFile(caption, suggested, filter) : chooseFile(this, caption, suggested, filter);
    if (path.isEmpty())
        return;
    // For example, "sales" becomes "sales.pdf", while "SALES.PDF" is kept as it is.
    if (!path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;

    // Progress counts pages for a PDF and rows for a CSV.
    const int total = pdf ? m_document.pageCount() : m_document.rowCount();
    QProgressDialog progress(QStringLiteral("กำลังบันทึก %1").arg(QDir::toNativeSeparators(path)),
                             QStringLiteral("ยกเลิก"), 0, total, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const ReportProgress report = [&](int done, int) {
        progress.setValue(done);
        return !progress.wasCanceled();
    };
    QString error;
    const ReportOutput result = pdf ? ExportReportPdf(m_document, path, report, &error)
                                    : ExportReportCsv(m_document, path, report, &error);
    progress.reset();
    // A cancelled save shows no message.
    if (result == ReportOutput::Failed)
        ShowError(QStringLiteral("บันทึกไฟล์ %1 ไม่ได้ : %2").arg(QDir::toNativeSeparators(path), error));
    else if (result == ReportOutput::Done)
        ShowDone(FileNames::savedMessage(path));
}

QString ReportPreview::suggestedPath(const QString& extension) const
{
    return FileNames::suggestedPath(m_document.title(), QString(), extension);
}
