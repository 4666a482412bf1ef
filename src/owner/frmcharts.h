#pragma once

#include <QDate>
#include <QDialog>
#include <QSet>

#include <functional>

class QChartView;
class QTabWidget;

// The shop at a glance over a range of days: income by day, by hour of the day, and how much of
// the time each station was in use. The chart on show can be saved as PNG or PDF.
class FrmCharts : public QDialog
{
    Q_OBJECT
public:
    FrmCharts(QDate first, QDate last, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    // The chart of a tab, read and drawn on first use.
    QChartView* chartView(int index);

    // How the file is chosen; by default the save-file dialog. An empty name cancels.
    using FileChooser = std::function<QString(const QString& suggested, const QString& filter)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // Saves the chart on show; false when cancelled or not written (the operator is told).
    bool saveChart(bool pdf);

private:
    QDate m_first;
    QDate m_last;
    QSet<int> m_built;
    QTabWidget* m_tabs;
    QString m_fileStem;
    FileChooser m_chooseFile;
};
