/*
 * Builds the report window: a toolbar, a from/to pair of date pickers, four report options and the
 * audit-log filters. Every toolbar command except Cancel first reads the range through
 * chosenRange, which writes a reversed range back into the pickers. Report and AuditLog build a
 * document and pass it to preview. preview shows a wait cursor while the document is built, then
 * hands it to the handler from setPreviewHandler or to a modal preview. CashUps and Charts only
 * emit a signal with the range.
 */
#include "desk/reports/frmreport.h"

#include "base/clock.h"
#include "paper/auditreport.h"
#include "store/connection.h"
#include "widgets/reportpreview.h"
#include "widgets/thaidateedit.h"
#include "widgets/windowkeys.h"
#include "widgets/windowparts.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QDateEdit* datePicker(const QString& name, QWidget* parent)
{
    // Each picker starts on the clock's today, so an untouched window covers the current day
    // alone.
    auto* picker = new ThaiDateEdit(Clock::today(), parent);
    picker->setObjectName(name);
    return picker;
}

} // namespace

FrmReport::FrmReport(const QString& shopName, QWidget* parent) : QDialog(parent), m_shopName(shopName)
{
    setObjectName(QStringLiteral("FrmReport"));
    setWindowTitle(QStringLiteral("รายงาน"));

    auto* layout = new QVBoxLayout(this);
    m_toolbar2 = makeCommandBar(
        QStringLiteral("Toolbar2"),
        {{QStringLiteral("Report"), QStringLiteral("รายงาน"), QStringLiteral("รายงานประจำวัน"),
          QStringLiteral("report")},
         {QStringLiteral("CashUps"), QStringLiteral("ปิดยอด"), QStringLiteral("ปิดยอดย้อนหลังในช่วงวันที่"),
          QStringLiteral("cashup")},
         {QStringLiteral("Charts"), QStringLiteral("ภาพรวม"),
          QStringLiteral("แผนภูมิรายได้และการใช้เครื่องในช่วงวันที่"), QStringLiteral("chart")},
         {QStringLiteral("AuditLog"), QStringLiteral("บันทึกการทำงาน"),
          QStringLiteral("รายงานบันทึกการทำงานในช่วงวันที่ ตามผู้ใช้และรายการที่เลือก"), QStringLiteral("report")},
         {QStringLiteral("Cancel"), QStringLiteral(" ยกเลิก  "), QStringLiteral("ยกเลิกการใช้งาน"),
          QStringLiteral("cancel")}},
        this, Qt::ToolButtonTextBesideIcon);
    // toolbarClick is given the triggered action's object name and compares it with the keys it
    // knows; an unknown name does nothing.
    connect(m_toolbar2, &QToolBar::actionTriggered, this, [this](QAction* action) { toolbarClick(action->objectName()); });
    layout->addWidget(m_toolbar2);

    layout->addWidget(makeTitleLabel(QStringLiteral("รายงาน"), QStringLiteral("lblHeading"), this));

    auto* dates = new QFormLayout;
    m_dtpDate1 = datePicker(QStringLiteral("dtpDate1"), this);
    m_dtpDate2 = datePicker(QStringLiteral("dtpDate2"), this);
    dates->addRow(QStringLiteral("จากวันที่ :"), m_dtpDate1);
    dates->addRow(QStringLiteral("ถึงวันที่ :"), m_dtpDate2);
    layout->addLayout(dates);

    auto* group = new QGroupBox(this);
    auto* groupLayout = new QVBoxLayout(group);
    m_options = new QButtonGroup(this);
    const QStringList captions = {QStringLiteral("1. รายงานค่าเช่าเครื่อง เรียงตามเวลาเข้า"),
                                  QStringLiteral("2. รายงานค่าเช่าเครื่อง เรียงตามเวลาออก"), QStringLiteral("3. สรุปรายได้"),
                                  QStringLiteral("4. รายงานการยกเลิกรายการเช่า")};
    for (int i = 0; i < captions.size(); ++i) {
        // One control array: every option is "Option1", told apart by its index.
        auto* option = new QRadioButton(captions.at(i), group);
        // Every option shares this one object name, so an option is told apart by its "index"
        // property or by its id in m_options, and both equal its place in captions.
        option->setObjectName(QStringLiteral("Option1"));
        option->setProperty("index", i);
        // selectedOption returns this id and runReport casts it straight to ReportKind, so the
        // order of captions has to follow the order of ReportKind's values.
        m_options->addButton(option, i);
        groupLayout->addWidget(option);
    }
    // Checking the first option gives selectedOption a valid id before the operator chooses
    // anything.
    m_options->button(0)->setChecked(true);
    layout->addWidget(group);

    // What the record's report is narrowed to; the first entry of each takes everything.
    m_auditFilters = new QGroupBox(QStringLiteral("บันทึกการทำงาน"), this);
    m_auditFilters->setObjectName(QStringLiteral("grpAuditLog"));
    auto* filters = new QFormLayout(m_auditFilters);
    m_cboOperator = new QComboBox(m_auditFilters);
    m_cboOperator->setObjectName(QStringLiteral("cboOperator"));
    // Entry 0 means everyone; runAuditReport sends an empty operator name when it is chosen.
    m_cboOperator->addItem(QStringLiteral("ทุกคน"));
    m_cboOperator->addItems(AuditLog::operators(CounterConnection()));
    m_cboAction = new QComboBox(m_auditFilters);
    m_cboAction->setObjectName(QStringLiteral("cboAction"));
    // This entry carries no data, while each action entry below carries its AuditLog::code for
    // AuditLog::fromCode to read back.
    m_cboAction->addItem(QStringLiteral("ทุกรายการ"));
    for (const AuditLog::Action action : AuditLog::allActions())
        m_cboAction->addItem(AuditLog::title(action), AuditLog::code(action));
    filters->addRow(QStringLiteral("ผู้ใช้ :"), m_cboOperator);
    filters->addRow(QStringLiteral("รายการ :"), m_cboAction);
    layout->addWidget(m_auditFilters);
    layout->addStretch();

    // Escape goes through toolbarClick just as the Cancel button does; returning false leaves
    // every other key to the window's usual handling.
    WindowKeys::install(this, [this](QKeyEvent* event) {
        if (event->key() != Qt::Key_Escape)
            return false;
        toolbarClick(QStringLiteral("Cancel"));
        return true;
    });
}

QRadioButton* FrmReport::option1(int index) const
{
    return qobject_cast<QRadioButton*>(m_options->button(index));
}

int FrmReport::selectedOption() const
{
    return m_options->checkedId();
}

void FrmReport::toolbarClick(const QString& key)
{
    if (key == QLatin1String("Report"))
        runReport();
    else if (key == QLatin1String("CashUps"))
        showCashUps();
    else if (key == QLatin1String("Charts"))
        showCharts();
    else if (key == QLatin1String("AuditLog"))
        runAuditReport();
    else if (key == QLatin1String("Cancel"))
        reject();
}

ReportRange FrmReport::chosenRange()
{
    // The pickers show the range as it is used.
    const ReportRange range = NormaliseReportRange(m_dtpDate1->date(), m_dtpDate2->date());
    // The pickers are rewritten only when the range came back reversed, so the window then shows
    // the range that was actually used.
    if (range.exchanged) {
        m_dtpDate1->setDate(range.from);
        m_dtpDate2->setDate(range.to);
    }
    return range;
}

void FrmReport::showCharts()
{
    const ReportRange range = chosenRange();
    emit chartsRequested(range.from, range.to);
}

void FrmReport::showCashUps()
{
    const ReportRange range = chosenRange();
    emit cashUpsRequested(range.from, range.to);
}

void FrmReport::runReport()
{
    const ReportRange range = chosenRange();
    const auto kind = static_cast<ReportKind>(selectedOption());
    // The lambda captures by reference, which holds because preview runs it before this function
    // returns, while range and kind still exist.
    preview([&] {
        return OpenReport(CounterConnection(), kind, range.from, range.to, m_shopName, Clock::today());
    });
}

void FrmReport::runAuditReport()
{
    const ReportRange range = chosenRange();
    // Entry 0 stands for everyone and is sent as an empty name; any other entry sends the
    // operator's name as listed.
    const QString operatorName = m_cboOperator->currentIndex() > 0 ? m_cboOperator->currentText() : QString();
    const std::optional<AuditLog::Action> action = AuditLog::fromCode(m_cboAction->currentData().toString());
    preview([&] {
        return OpenAuditReport(CounterConnection(), range.from, range.to, operatorName, action, m_shopName,
                               Clock::today());
    });
}

void FrmReport::preview(const std::function<std::unique_ptr<ReportDocument>()>& open)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<ReportDocument> document;
    // If building the report throws, the wait cursor is restored before the exception is rethrown,
    // so a failing query never leaves the cursor stuck.
    try {
        document = open();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // A handler set with setPreviewHandler replaces the modal preview. The document is only lent
    // for the call and is destroyed when preview returns.
    if (m_preview)
        m_preview(*document);
    else
        showPreview(*document);
}

void FrmReport::showPreview(ReportDocument& document)
{
    // The preview lives on the stack and closes before preview's caller destroys the document it
    // was given.
    ReportPreview preview(document, this);
    runModalToOwner(preview);
}
