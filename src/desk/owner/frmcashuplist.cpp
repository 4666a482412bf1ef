/*
 * A dialog listing the cash-ups between two dates. The constructor reads them once into m_cashUps
 * and adds one tree row per entry in the same order, so a row's index is its index in m_cashUps.
 * Print and PDF act on the current row through chosen(), which reads that cash-up again by id.
 * Both buttons are disabled when the range holds none.
 */
#include "desk/owner/frmcashuplist.h"

#include "base/formatting.h"
#include "desk/owner/cashupoutput.h"
#include "paper/cashupsheet.h"
#include "store/connection.h"
#include "widgets/windowkeys.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

FrmCashUpList::FrmCashUpList(QDate first, QDate last, const QString& shopName, QWidget* parent)
    : QDialog(parent), m_shopName(shopName)
{
    setObjectName(QStringLiteral("FrmCashUpList"));
    setWindowTitle(QStringLiteral("ปิดยอดย้อนหลัง"));
    m_cashUps = ListCashUps(CounterConnection(), first, last);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("วันที่ %1 ถึง %2").arg(DateToThaiText(first), DateToThaiText(last)), this));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstCashUps"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("เวลาปิดยอด"), QStringLiteral("รายการ"), QStringLiteral("สุทธิ"),
                             QStringLiteral("เงินสดที่ควรมี"), QStringLiteral("นับได้"), QStringLiteral("ผลต่าง"),
                             QStringLiteral("หมายเหตุ")});
    for (const CashUp& cashUp : m_cashUps) {
        const CashUpTotals paid = cashUp.paid();
        // Columns: time, paid count, paid net, expected cash, counted, difference and note.
        // Columns 1 to 5 are numbers and are right-aligned.
        auto* item =
            new QTreeWidgetItem({ThaiDateTimeText(cashUp.time), QString::number(paid.count),
                                 CashText(paid.net), CashText(cashUp.expectedCash()),
                                 CashText(cashUp.counted), CashText(cashUp.difference), cashUp.note});
        for (int column = 1; column <= 5; ++column)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        m_list->addTopLevelItem(item);
    }
    // The moments and amounts whole; the note takes what is left.
    for (int column = 0; column <= 5; ++column)
        m_list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // The first row is made current, so print works without a click.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    layout->addWidget(m_list);

    m_cmdPrint = new QPushButton(QStringLiteral("พิมพ์"), this);
    m_cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    m_cmdPdf = new QPushButton(QStringLiteral("บันทึก PDF"), this);
    m_cmdPdf->setObjectName(QStringLiteral("cmdPdf"));
    auto* close = new QPushButton(QStringLiteral("ESC - ปิด"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdPrint);
    buttons->addWidget(m_cmdPdf);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // With an empty range, both buttons stay disabled.
    m_cmdPrint->setEnabled(!m_cashUps.isEmpty());
    m_cmdPdf->setEnabled(!m_cashUps.isEmpty());

    connect(m_cmdPrint, &QPushButton::clicked, this, [this] {
        if (const std::optional<CashUp> cashUp = chosen())
            CashUpOutput::print(this, *cashUp, m_shopName);
    });
    connect(m_cmdPdf, &QPushButton::clicked, this, [this] {
        if (const std::optional<CashUp> cashUp = chosen())
            CashUpOutput::savePdf(this, *cashUp, m_shopName);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    WindowKeys::install(this, [this](QKeyEvent* event) {
        if (event->key() != Qt::Key_Escape)
            return false;
        reject();
        return true;
    });
    resize(900, 420);
}

std::optional<CashUp> FrmCashUpList::chosen() const
{
    // No current item gives -1, which fails the range check, so chosen() returns nothing.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || row >= m_cashUps.size())
        return std::nullopt;
    // With its lines, read again from the statements.
    return ReadCashUp(CounterConnection(), m_cashUps.at(row).id);
}
