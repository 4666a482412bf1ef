/*
 * Offers a modal pick of one receipt from those the counter's database lists for the given day.
 * The list is filled once, in the constructor. Typing in the search field hides the rows that do
 * not match and makes the first visible row current. Up, Down, Page Up and Page Down are passed
 * from the field to the list, and Enter, the print button or activating a row ends in take().
 * take() sets retStmId and accepts, or leaves the dialog open when there is nothing to take.
 */
#include "desk/board/frmreprint.h"

#include "base/formatting.h"
#include "paper/receipt.h"
#include "store/connection.h"
#include "widgets/windowparts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// These indexes follow the order of the header labels; filter() and take() read cells by them, so
// the two must stay in step.
enum Column { ColStmId, ColStation, ColCustomer, ColTimeOut, ColNet };

} // namespace

FrmReprint::FrmReprint(QDate day, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReprint"));
    setWindowTitle(QStringLiteral("พิมพ์ใบเสร็จซ้ำ"));

    auto* lblSearch = new QLabel(QStringLiteral("ค้นหา (เครื่อง ชื่อ หรือเลขที่)"), this);
    m_txtSearch = new QLineEdit(this);
    m_txtSearch->setObjectName(QStringLiteral("txtSearch"));
    lblSearch->setBuddy(m_txtSearch);

    m_lstReceipts = new QTreeWidget(this);
    m_lstReceipts->setObjectName(QStringLiteral("lstReceipts"));
    m_lstReceipts->setHeaderLabels({QStringLiteral("เลขที่"), QStringLiteral("เครื่อง"), QStringLiteral("ลูกค้า"),
                                    QStringLiteral("เวลาออก"), QStringLiteral("สุทธิ")});
    // The width it returns sizes the dialog below, with 40 pixels added for the frame.
    const int width = setUpReportList(m_lstReceipts, {1500, 900, 2600, 1900, 1100});
    m_lstReceipts->headerItem()->setTextAlignment(ColNet, Qt::AlignRight | Qt::AlignVCenter);
    // The station cell gets "com-" before the comId, so "com-7" and "7" both find station 7. A
    // customer with id A12 and name X shows as "A12 X"; one without an id shows only the name.
    for (const ReceiptListing& receipt : ReceiptsOfDay(CounterConnection(), day)) {
        const QString customer = receipt.custId.isEmpty()
                                     ? receipt.custName
                                     : receipt.custId + QLatin1Char(' ') + receipt.custName;
        auto* item = new QTreeWidgetItem(
            m_lstReceipts, {receipt.stmId, QStringLiteral("com-") + receipt.comId, customer,
                            ThaiDateTimeText(receipt.checkOut), FormatAmount(receipt.net, true, 2)});
        item->setTextAlignment(ColNet, Qt::AlignRight | Qt::AlignVCenter);
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* print = buttons->addButton(QStringLiteral("พิมพ์"), QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("cmdPrint"));
    print->setDefault(true);
    buttons->addButton(QStringLiteral("ยกเลิก"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cmdCancel"));
    // The print button and activating a row both end in take(), so they pick by the same rule.
    connect(buttons, &QDialogButtonBox::accepted, this, &FrmReprint::take);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_lstReceipts, &QTreeWidget::itemActivated, this, &FrmReprint::take);
    connect(m_txtSearch, &QLineEdit::textChanged, this, &FrmReprint::filter);
    // Without this filter the arrow keys would stay in the line edit, and the current row could
    // only be changed with the mouse.
    m_txtSearch->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSearch);
    layout->addWidget(m_txtSearch);
    layout->addWidget(m_lstReceipts, 1);
    layout->addWidget(buttons);
    resize(width + 40, 420);
    // Run once with no text so that the first row is already current, and an Enter straight away
    // takes it.
    filter(QString());
    m_txtSearch->setFocus();
}

void FrmReprint::filter(const QString& text)
{
    // simplified() trims the text and folds runs of spaces into one. The statement number is
    // matched case-sensitively, the station and customer case-insensitively, and an empty search
    // shows every row.
    const QString wanted = text.simplified();
    QTreeWidgetItem* first = nullptr;
    for (int i = 0; i < m_lstReceipts->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_lstReceipts->topLevelItem(i);
        const bool shown = wanted.isEmpty() || item->text(ColStmId).contains(wanted) ||
                           item->text(ColStation).contains(wanted, Qt::CaseInsensitive) ||
                           item->text(ColCustomer).contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first)
            first = item;
    }
    // When nothing matches, first is null and the list is left with no current row, which lets
    // take() fall back to the typed text.
    m_lstReceipts->setCurrentItem(first);
}

bool FrmReprint::eventFilter(QObject* watched, QEvent* event)
{
    // The list is walked from the search field, so the operator never leaves the keyboard's row.
    if (watched == m_txtSearch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // The event is handled by the list and consumed here. Every other key goes on to the
            // base class, so typing still edits the field.
            QApplication::sendEvent(m_lstReceipts, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmReprint::take()
{
    // It is static so it is compiled once, and it takes exactly eleven digits with nothing around
    // them.
    static const QRegularExpression number(QStringLiteral("^\\d{11}$"));
    QTreeWidgetItem* current = m_lstReceipts->currentItem();
    // A visible current row wins. Otherwise a typed eleven-digit number is taken as it stands even
    // if it is not listed, for example one from another day that hides every row. Anything else
    // returns and the dialog stays open with retStmId untouched.
    if (current && !current->isHidden())
        retStmId = current->text(ColStmId);
    else if (number.match(m_txtSearch->text().trimmed()).hasMatch())
        retStmId = m_txtSearch->text().trimmed();
    else
        return;
    accept();
}
