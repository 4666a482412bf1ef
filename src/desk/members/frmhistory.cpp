/*
 * Builds a read-only list of a member's paid rentals. The column table gives each column's header,
 * width in twips and alignment. Its last column is dropped when the store has no staff accounts.
 * InitForm adds rows from the usage history and stores each row's statement id in column 0's user
 * data. The Receipt command emits that id for printing.
 */
#include "desk/members/frmhistory.h"

#include "domain/accounts.h"
#include "domain/usagehistory.h"
#include "store/connection.h"
#include "widgets/windowparts.h"

#include <QKeyEvent>
#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Header text is UTF-8, read with fromUtf8.
struct ColumnLayout
{
    const char* header;
    // Width in twips, as setUpReportList takes it.
    int twips;
    // Used for both the header and each cell, combined with vertical centring.
    Qt::Alignment alignment;
};

// Order must match the cells ReadUsageHistory gives per row, since InitForm takes them by
// position. The last entry is the one dropped when the store has no accounts.
const ColumnLayout Columns[] = {
    {"วันที่", 1200, Qt::AlignLeft},        {"เครื่อง", 900, Qt::AlignHCenter},
    {"เวลาเข้า", 2000, Qt::AlignHCenter}, {"เวลาออก", 2000, Qt::AlignHCenter},
    {"เวลาที่ใช้", 900, Qt::AlignHCenter},  {"ค่าเช่า", 900, Qt::AlignRight},
    {"ส่วนลด", 900, Qt::AlignRight},      {"สุทธิ", 900, Qt::AlignRight},
    {"ผู้รับเงิน", 1200, Qt::AlignLeft},
};

} // namespace

frmHistory::frmHistory(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHistory"));
    const QString title = QStringLiteral("ประวัติการใช้บริการ");
    setWindowTitle(title);

    QToolBar* toolbar = makeCommandBar(
        QStringLiteral("Toolbar1"),
        {{QStringLiteral("OK"), QStringLiteral("ตกลง"), QStringLiteral("ตกลง"), QStringLiteral("ok")},
         {QStringLiteral("Cancel"), QStringLiteral("  ยกเลิก  "), QStringLiteral("ยกเลิก"), QStringLiteral("cancel")},
         {QStringLiteral("Receipt"), QStringLiteral("พิมพ์ใบเสร็จ"), QStringLiteral("พิมพ์ใบเสร็จของรายการที่เลือก"),
          QStringLiteral("receipt")}},
        this, Qt::ToolButtonTextBesideIcon);
    // OK has nothing to confirm in a list for reading: it closes like Cancel.
    connect(toolbar, &QToolBar::actionTriggered, this, [this](QAction* action) {
        // Only Receipt prints. OK and Cancel both close the window through reject.
        if (action->objectName() == QLatin1String("Receipt"))
            printSelectedReceipt();
        else
            reject();
    });

    QLabel* lblTitle = makeTitleLabel(title, QStringLiteral("lblTitle"), this);

    m_listView1 = new QTreeWidget(this);
    m_listView1->setObjectName(QStringLiteral("ListView1"));
    // Who took each payment means something only where the staff have accounts; a shop without
    // them keeps the list it always had.
    m_columns = Accounts::anyAccounts(CounterConnection()) ? int(std::size(Columns)) : int(std::size(Columns)) - 1;
    m_listView1->setColumnCount(m_columns);
    QStringList headers;
    QList<int> widths;
    for (int i = 0; i < m_columns; ++i) {
        headers << QString::fromUtf8(Columns[i].header);
        widths << Columns[i].twips;
    }
    m_listView1->setHeaderLabels(headers);
    // The list's total width sets the window width, with 40 added.
    const int totalWidth = setUpReportList(m_listView1, widths);
    for (int i = 0; i < m_columns; ++i)
        m_listView1->headerItem()->setTextAlignment(i, Columns[i].alignment | Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addWidget(lblTitle);
    layout->addWidget(m_listView1, 1);
    resize(totalWidth + 40, 420);
}

void frmHistory::InitForm(const QString& xMemID)
{
    // Ids and row texts come from two reads paired by position. If ids runs short, value gives an
    // empty string, and that row's receipt request carries an empty id.
    const QStringList ids = UsageHistoryStatementIds(CounterConnection(), xMemID);
    int index = 0;
    for (const QStringList& texts : ReadUsageHistory(CounterConnection(), xMemID)) {
        // mid drops any cells beyond the shown columns, such as the payee's when there are no
        // accounts.
        auto* item = new QTreeWidgetItem(m_listView1, texts.mid(0, m_columns));
        item->setData(0, Qt::UserRole, ids.value(index++));
        for (int i = 0; i < m_columns; ++i)
            item->setTextAlignment(i, Columns[i].alignment | Qt::AlignVCenter);
    }
}

void frmHistory::keyPressEvent(QKeyEvent* event)
{
    // The window has no keys of its own: Esc does not close it as it would any dialog.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event keeps QDialog's own Escape handling from rejecting the window.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmHistory::printSelectedReceipt()
{
    // With no current row, nothing is emitted.
    if (const QTreeWidgetItem* item = m_listView1->currentItem())
        emit receiptRequested(item->data(0, Qt::UserRole).toString());
}
