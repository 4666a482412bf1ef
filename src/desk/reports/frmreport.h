#pragma once

#include "paper/reportqueries.h"

#include <QDate>
#include <QDialog>

#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QDateEdit;
class QLabel;
class QRadioButton;
class QToolBar;

// Choice of report and period: the Report command runs the chosen report over whole days and
// previews it modally.
class FrmReport : public QDialog
{
    Q_OBJECT
public:
    // The reports carry the shop's name.
    explicit FrmReport(const QString& shopName, QWidget* parent = nullptr);

    // The toolbar's commands: "Report", "CashUps" (the cash-ups of the range, asked for with
    // cashUpsRequested), "Charts" (the range at a glance, chartsRequested), "AuditLog" (the record
    // of the range, narrowed by cboOperator and cboAction) and "Cancel".
    void toolbarClick(const QString& key);

    QDateEdit* dtpDate1() const { return m_dtpDate1; }
    QDateEdit* dtpDate2() const { return m_dtpDate2; }
    QRadioButton* option1(int index) const;
    int selectedOption() const;
    QToolBar* toolbar() const { return m_toolbar2; }

    // What the Report command does with the report it built; by default a modal preview. Tests
    // and benchmarks look at the report instead.
    using PreviewHandler = std::function<void(ReportDocument&)>;
    void setPreviewHandler(PreviewHandler handler) { m_preview = std::move(handler); }

signals:
    // The cash-ups and the charts belong to the owner's windows: whoever opened this window shows
    // them over it, modally, for the chosen range of whole days.
    void cashUpsRequested(QDate first, QDate last);
    void chartsRequested(QDate first, QDate last);

private:
    void runReport();
    void runAuditReport();
    void preview(const std::function<std::unique_ptr<ReportDocument>()>& open);
    ReportRange chosenRange();
    void showCashUps();
    void showCharts();
    void showPreview(ReportDocument& document);

    QToolBar* m_toolbar2 = nullptr;
    QDateEdit* m_dtpDate1 = nullptr;
    QDateEdit* m_dtpDate2 = nullptr;
    QButtonGroup* m_options = nullptr;
    QGroupBox* m_auditFilters = nullptr;
    QComboBox* m_cboOperator = nullptr;
    QComboBox* m_cboAction = nullptr;
    PreviewHandler m_preview;
    QString m_shopName;
};
