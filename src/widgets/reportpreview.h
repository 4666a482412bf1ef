#pragma once

#include "paper/reportpage.h"

#include <QCache>
#include <QDialog>

#include <functional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolBar;
class ReportDocument;
class ReportPageView;

// The print preview: one page at a time at a chosen zoom, built when it is shown (so a report of
// ten thousand pages opens as fast as one of a single page); printing through the print dialog,
// and saving as PDF or CSV.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    explicit ReportPreview(ReportDocument& document, QWidget* parent = nullptr);
    ~ReportPreview() override;

    int currentPage() const { return m_current; }
    void showPage(int index);
    double zoom() const;
    void setZoom(double zoom);
    // The page on screen.
    const ReportPage& shownPage() const { return m_page; }

    // The toolbar's commands, by key: "First", "Previous", "Next", "Last", "Print", "Pdf", "Csv",
    // "Close".
    void toolbarClick(const QString& key);
    QToolBar* toolbar() const { return m_toolbar; }

    // How the file to save is chosen; by default the save-file dialog. An empty result cancels.
    using FileChooser = std::function<QString(const QString& caption, const QString& suggested, const QString& filter)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

signals:
    void pagePainted(int index);

private:
    void printReport();
    void saveAs(bool pdf);
    // Where a file of the report is proposed: the report's title, made a safe file name.
    QString suggestedPath(const QString& extension) const;
    bool handleKey(const QKeyEvent* event);
    void updateControls();

    ReportDocument& m_document;
    int m_current = 0;
    ReportPage m_page;
    QCache<int, ReportPage> m_pages;
    QToolBar* m_toolbar = nullptr;
    QSpinBox* m_pageNumber = nullptr;
    QLabel* m_pageCount = nullptr;
    QComboBox* m_zoom = nullptr;
    QScrollArea* m_scroll = nullptr;
    ReportPageView* m_view = nullptr;
    FileChooser m_chooseFile;
};
