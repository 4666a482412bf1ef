#include "desk/board/frmpaycom.h"

#include "base/formatting.h"
#include "base/messages.h"
#include "domain/operatorsession.h"
#include "domain/permissions.h"
#include "domain/rentals.h"
#include "store/connection.h"
#include "store/databaseerror.h"
#include "store/datamessages.h"
#include "widgets/fieldentry.h"
#include "widgets/promptpayqrview.h"
#include "widgets/windowkeys.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setMinimumWidth(180);
    return label;
}

QString momentText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("dd-MM-yy  HH.mm"));
}

} // namespace

FrmPayCom::FrmPayCom(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPayCom"));
    setWindowTitle(QStringLiteral("ชำระเงิน"));

    m_lblComNo = valueLabel(this, "LblComNO");
    QFont big = m_lblComNo->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    m_lblComNo->setFont(big);
    m_lblMemId = valueLabel(this, "lblMemID");
    m_lblMemName = valueLabel(this, "lblMemName");
    m_lblTimeIn = valueLabel(this, "lblTimeIN");
    m_lblTimeOut = valueLabel(this, "lblTimeOut");
    m_lblTimeTotal = valueLabel(this, "lblTimeTotal");
    m_lblAmt = valueLabel(this, "lblAmt");
    m_lblAmt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_txtDiscount = new QLineEdit(this);
    m_txtDiscount->setObjectName(QStringLiteral("txtDiscount"));
    m_txtDiscount->setMaxLength(4);
    m_txtDiscount->setAlignment(Qt::AlignRight);
    m_lblTotal = valueLabel(this, "LblTotal");
    m_lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblTotal->setFont(big);
    m_cmdPayOk = new QPushButton(QStringLiteral("F2 - ตกลง"), this);
    m_cmdPayOk->setObjectName(QStringLiteral("CmdPayOK"));
    m_cmdCancel = new QPushButton(QStringLiteral("ESC - ยกเลิก"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(m_lblComNo, row++, 0, 1, 2);
    const auto addRow = [&](const QString& caption, QWidget* field) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(field, row++, 1);
    };
    addRow(QStringLiteral("รหัส : "), m_lblMemId);
    addRow(QStringLiteral("ชื่อ-สกุล : "), m_lblMemName);
    addRow(QStringLiteral("เวลาเข้า : "), m_lblTimeIn);
    addRow(QStringLiteral("เวลาออก : "), m_lblTimeOut);
    addRow(QStringLiteral("เวลาที่ใช้"), m_lblTimeTotal);
    addRow(QStringLiteral("ค่าใช้คอม"), m_lblAmt);
    addRow(QStringLiteral("ส่วนลด"), m_txtDiscount);
    grid->addWidget(m_lblTotal, row++, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdPayOk);
    buttons->addWidget(m_cmdCancel);
    grid->addLayout(buttons, row, 0, 1, 2);
    m_qr = new PromptPayQrView(this);
    grid->addWidget(m_qr, 0, 2, row, 1);
    m_cmdPayPromptPay = new QPushButton(QStringLiteral("F3 - ชำระด้วยพร้อมเพย์"), this);
    m_cmdPayPromptPay->setObjectName(QStringLiteral("cmdPayPromptPay"));
    // Out of the tab order: Enter on a focused button must still mean cash.
    m_cmdPayPromptPay->setFocusPolicy(Qt::NoFocus);
    m_cmdPayPromptPay->setAutoDefault(false);
    m_cmdPayPromptPay->setEnabled(false);
    // Its column is the QR code's, narrower than the caption while no code shows; the room a style
    // measures for a Thai caption has been seen too tight for its last mark, so it gets some more.
    m_cmdPayPromptPay->setMinimumWidth(
        m_cmdPayPromptPay->sizeHint().width() +
        2 * m_cmdPayPromptPay->fontMetrics().horizontalAdvance(QLatin1Char('M')));
    grid->addWidget(m_cmdPayPromptPay, row, 2);

    setTabOrder(m_txtDiscount, m_cmdPayOk);
    setTabOrder(m_cmdPayOk, m_cmdCancel);
    m_txtDiscount->setFocus();

    FieldEntry* entry = FieldEntry::install(m_txtDiscount, FieldEntry::Numeric | FieldEntry::EnterToOwner);
    // Seen before the field's own entry handling: only Enter leaves the discount, so an arrow
    // cannot carry the focus to Cancel, where the next Enter would abandon the payment.
    m_txtDiscount->installEventFilter(this);
    connect(entry, &FieldEntry::enterPressed, this, [this] { m_cmdPayOk->setFocus(Qt::TabFocusReason); });
    connect(m_txtDiscount, &QLineEdit::textChanged, this, &FrmPayCom::recomputeNet);
    connect(m_cmdPayOk, &QPushButton::clicked, this, [this] { confirm(PaymentMethod::Cash); });
    connect(m_cmdPayPromptPay, &QPushButton::clicked, this, &FrmPayCom::confirmPromptPay);
    connect(m_cmdCancel, &QPushButton::clicked, this, &FrmPayCom::cancel);
    WindowKeys::install(this, [this](QKeyEvent* event) {
        if (event->key() == Qt::Key_F2) {
            confirm(PaymentMethod::Cash);
            return true;
        }
        if (event->key() == Qt::Key_F3) {
            confirmPromptPay();
            return true;
        }
        if (event->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        return false;
    });
}

void FrmPayCom::setBill(const QString& caption, const RentalBill& bill)
{
    m_rent = bill.rent;
    m_lblTimeIn->setText(momentText(bill.checkIn));
    m_lblTimeOut->setText(momentText(bill.checkOut));
    m_lblAmt->setText(ChargeText(bill.rent));
    m_lblComNo->setText(caption);
    m_lblTimeTotal->setText(MinutesToTimeText(bill.minutes));
    m_lblMemId->setText(bill.custId);
    m_lblMemName->setText(bill.custName);
    // Set, not just cleared, so the net amount is shown even when the field was already empty.
    m_txtDiscount->setText(QString());
    recomputeNet();
}

bool FrmPayCom::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_txtDiscount && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FrmPayCom::recomputeNet()
{
    // The rent itself, not its rounded display: what is shown is what will be stored.
    m_lblTotal->setText((m_rent - ReadDiscount(m_txtDiscount->text())).toPlainString());
    m_qr->showAmount(m_rent - ReadDiscount(m_txtDiscount->text()));
    // Only a code the customer could scan can have been paid by PromptPay.
    m_cmdPayPromptPay->setEnabled(!m_qr->payload().isEmpty());
}

void FrmPayCom::confirmPromptPay()
{
    if (!m_cmdPayPromptPay->isEnabled())
        return;
    const Money net = m_rent - ReadDiscount(m_txtDiscount->text());
    // Nothing shows the operator that the money arrived: the customer's phone must be looked at first.
    if (AskYesNo(PromptPayQuestion.arg(ChargeText(net)), false) == Messages::Yes)
        confirm(PaymentMethod::PromptPay);
}

void FrmPayCom::setPromptPayId(const QString& id)
{
    m_qr->setPayee(id);
    recomputeNet();
}

bool FrmPayCom::discountAllowed()
{
    const Money discount = ReadDiscount(m_txtDiscount->text());
    const Role role = OperatorSession::current().role;
    if (discount <= Money())
        return true;
    if (role == Role::Owner) {
        // A shop without accounts is asked nothing, as before accounts came.
        const std::optional<QString> question = Permissions::discountQuestion(discount, m_rent);
        if (!question || !OperatorSession::signedIn() || AskYesNo(*question, false) == Messages::Yes)
            return true;
        m_txtDiscount->setFocus();
        return false;
    }
    try {
        const std::optional<QString> refusal = Permissions::discountRefusal(
            role, discount, m_rent, Accounts::discountLimit(CounterConnection()));
        if (!refusal)
            return true;
        ShowError(*refusal);
    } catch (const DatabaseError& error) {
        if (error.fault() != DatabaseFault::Unreachable)
            throw;
        ShowError(DataMessages::commandRefused());
    }
    m_txtDiscount->setFocus();
    return false;
}

void FrmPayCom::confirm(PaymentMethod method)
{
    if (!discountAllowed())
        return;
    SelectedFlag = true;
    retPaymentMethod = method;
    retDiscount = ReadDiscount(m_txtDiscount->text());
    if (m_submit && !m_submit()) {
        SelectedFlag = false;
        return;
    }
    accept();
}

void FrmPayCom::cancel()
{
    reject();
}
