#pragma once

#include "paper/reportpage.h"

#include <QDate>
#include <QDialog>
#include <QStringList>

#include <functional>

class QChart;
class QChartView;
class QLabel;
class QTabWidget;

// The shop at a glance over a range of days: income by day (by hour for a single day), by hour of
// the day, and how much of the time each station was in use. The chart on show can be saved as
// PNG or PDF, a page with the shop's name and the range of days.
class FrmCharts : public QDialog
{
    Q_OBJECT
public:
    FrmCharts(QDate first, QDate last, const QString& shopName, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    // What the chart on show cannot say by itself; hidden when there is nothing to say.
    QLabel* noteLabel() const { return m_note; }
    // The chart of a tab, read and drawn on first use.
    QChartView* chartView(int index);

    // How the file is chosen; by default the save-file dialog. An empty name cancels.
    using FileChooser = std::function<QString(const QString& suggested, const QString& filter)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // The page the chart on show is saved as, its drawing at this resolution.
    ReportPage sheet(double pixelsPerTwip);
    // Saves the chart on show; false when cancelled or not written (the operator is told).
    bool saveChart(bool pdf);

private:
    struct Figures {
        std::function<QChart*()> make; // empty until the tab is first shown
        QStringList notes;
    };
    void showNotes();

    QDate m_first;
    QDate m_last;
    QString m_shopName;
    QList<Figures> m_figures;
    QTabWidget* m_tabs;
    QLabel* m_note;
    QString m_fileStem;
    FileChooser m_chooseFile;
};
