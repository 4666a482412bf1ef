/*
 * Builds a read-only dialog that lists one member's past rentals in eight columns. The Columns
 * table sets each column's header, width in twips and alignment. The constructor lays out a
 * toolbar, a bold title and the list, sizing each column from its twips and the window from their
 * total. InitForm then adds one list row for each row that ReadUsageHistory returns for a member
 * code. InitForm appends without clearing, so calling it twice shows every row twice.
 */
#include "members/frmhistory.h"

#include "app/usagehistory.h"
#include "common/twips.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// One column of the list; its alignment is used for both the header and every cell.
struct ColumnLayout
{
    const char* header;
    int twips;
    Qt::Alignment alignment;
};

// Order here is column order, and it must follow the order of the eight texts in each row from
// ReadUsageHistory.
const ColumnLayout Columns[] = {
    {"วันที่", 1200, Qt::AlignLeft},   {"เครื่อง", 900, Qt::AlignHCenter}, {"เวลาเข้า", 2000, Qt::AlignHCenter},
    {"เวลาออก", 2000, Qt::AlignHCenter}, {"เวลาที่ใช้", 900, Qt::AlignHCenter}, {"ค่าเช่า", 900, Qt::AlignRight},
    {"ส่วนลด", 900, Qt::AlignRight},    {"สุทธิ", 900, Qt::AlignRight},
};

} // namespace

frmHistory::frmHistory(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHistory"));
    const QString title = QStringLiteral("ประวัติการใช้บริการ");
    setWindowTitle(title);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("Toolbar1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction* ok = toolbar->addAction(QIcon(QStringLiteral(":/icons/ok.svg")), QStringLiteral("ตกลง"));
    ok->setObjectName(QStringLiteral("OK"));
    ok->setToolTip(QStringLiteral("ตกลง"));
    QAction* cancel = toolbar->addAction(QIcon(QStringLiteral(":/icons/cancel.svg")), QStringLiteral("  ยกเลิก  "));
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setToolTip(QStringLiteral("ยกเลิก"));
    // OK has nothing to confirm in a list for reading: it closes like Cancel.
    connect(ok, &QAction::triggered, this, &QDialog::reject);
    connect(cancel, &QAction::triggered, this, &QDialog::reject);

    auto* lblTitle = new QLabel(title, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    lblTitle->setFont(big);

    m_listView1 = new QTreeWidget(this);
    m_listView1->setObjectName(QStringLiteral("ListView1"));
    m_listView1->setRootIsDecorated(false);
    m_listView1->setUniformRowHeights(true);
    m_listView1->setAllColumnsShowFocus(true);
    m_listView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView1->header()->setStretchLastSection(false);
    m_listView1->setColumnCount(int(std::size(Columns)));
    QStringList headers;
    for (const ColumnLayout& column : Columns)
        headers << QString::fromUtf8(column.header);
    m_listView1->setHeaderLabels(headers);
    int totalWidth = 0;
    for (int i = 0; i < int(std::size(Columns)); ++i) {
        // Each width is converted against the list widget itself, and the total is kept so that
        // the window can fit every column.
        const int width = twipsToPixels(Columns[i].twips, m_listView1);
        m_listView1->setColumnWidth(i, width);
        m_listView1->headerItem()->setTextAlignment(i, Columns[i].alignment | Qt::AlignVCenter);
        totalWidth += width;
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addWidget(lblTitle);
    layout->addWidget(m_listView1, 1);
    // The window starts 40 pixels wider than the columns' total width and 420 pixels tall.
    resize(totalWidth + 40, 420);
}

void frmHistory::InitForm(const QString& xMemID)
{
    // Each row is one list of texts, one per column; an item built with the list as its parent is
    // added at the end.
    for (const QStringList& texts : ReadUsageHistory(xMemID)) {
        auto* item = new QTreeWidgetItem(m_listView1, texts);
        // Alignment is set on every cell, because the header's alignment does not carry over to
        // the items.
        for (int i = 0; i < int(std::size(Columns)); ++i)
            item->setTextAlignment(i, Columns[i].alignment | Qt::AlignVCenter);
    }
}
