/*
 * A dialog for the cash-up of the shift that is open now. The constructor reads that shift, fills
 * the opening-float field from it and calls showShift. showShift writes every figure label and the
 * discount and cancellation lines. It also enables either the entry fields and confirm (while
 * unstored) or print and PDF (once stored). Typing in the float or counted field recomputes
 * expected cash and difference live. confirm checks both amounts, stores the cash-up, replaces
 * m_shift with the result, redraws and prints it. stored(), a nonzero id in m_shift, decides which
 * state every step is in.
 */
#include "desk/owner/frmcashup.h"

#include "base/clock.h"
#include "base/formatting.h"
#include "base/messages.h"
#include "base/stations.h"
#include "desk/owner/cashupoutput.h"
#include "paper/cashupsheet.h"
#include "store/connection.h"
#include "widgets/windowkeys.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QLabel* valueLabel(QWidget* parent, const char* name)
{
    // The label's text is filled later by showShift.
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QString totalsText(const CashUpTotals& totals)
{
    // Shows the count, then the rent, discount and net amounts formatted by CashText.
    return QStringLiteral("%1 รายการ  ค่าเช่า %2  ส่วนลด %3  สุทธิ %4")
        .arg(totals.count)
        .arg(CashText(totals.rent), CashText(totals.discount), CashText(totals.net));
}

void addLines(QTreeWidget* list, const QString& kind, const QList<CashUpLine>& lines)
{
    // One row per line, tagged with `kind`. The station column is the board text of comId read as
    // an int. A line with an invalid time gets an empty time cell.
    for (const CashUpLine& line : lines)
        list->addTopLevelItem(new QTreeWidgetItem(
            {kind, line.stmId, Stations::boardText(line.comId.toInt()),
             line.time.isValid() ? ThaiDateTimeText(line.time) : QString(), CashText(line.amount)}));
}

// The amount typed in `field`, or nothing once the operator is told what is wrong with it.
std::optional<Money> typedAmount(QLineEdit* field, std::optional<Money> (*read)(const QString&, QString*))
{
    // `read` reports what is wrong through the QString pointer. On failure the field is focused
    // and selected so the operator can retype at once.
    QString error;
    const std::optional<Money> amount = read(field->text(), &error);
    if (!amount) {
        ShowError(error);
        field->setFocus();
        field->selectAll();
    }
    return amount;
}

} // namespace

FrmCashUp::FrmCashUp(const QString& shopName, QWidget* parent) : QDialog(parent), m_shopName(shopName)
{
    setObjectName(QStringLiteral("FrmCashUp"));
    setWindowTitle(QStringLiteral("ปิดยอด"));

    m_lblShift = valueLabel(this, "lblShift");
    m_lblPeriod = valueLabel(this, "lblPeriod");
    m_lblCash = valueLabel(this, "lblCash");
    m_lblPromptPay = valueLabel(this, "lblPromptPay");
    m_lblPaid = valueLabel(this, "lblPaid");
    m_lblCancelled = valueLabel(this, "lblCancelled");
    m_lblExpectedCash = valueLabel(this, "lblExpectedCash");
    m_lblDifference = valueLabel(this, "lblDifference");
    // Expected cash and difference are bold, because they are the figures being checked.
    QFont big = m_lblExpectedCash->font();
    big.setBold(true);
    m_lblExpectedCash->setFont(big);
    m_lblDifference->setFont(big);
    m_lstLines = new QTreeWidget(this);
    m_lstLines->setObjectName(QStringLiteral("lstLines"));
    m_lstLines->setHeaderLabels({QStringLiteral("รายการ"), QStringLiteral("เลขที่"), QStringLiteral("เครื่อง"),
                                 QStringLiteral("เวลา"), QStringLiteral("จำนวนเงิน")});
    m_lstLines->setRootIsDecorated(false);
    m_lstLines->setFocusPolicy(Qt::NoFocus);
    // Every column whole, the amount last, and no sideways scrolling to reach it.
    m_lstLines->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_lstLines->header()->setStretchLastSection(false);
    m_lstLines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lstLines->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_txtFloat = new QLineEdit(this);
    m_txtFloat->setObjectName(QStringLiteral("txtFloat"));
    m_txtFloat->setAlignment(Qt::AlignRight);
    m_txtCounted = new QLineEdit(this);
    m_txtCounted->setObjectName(QStringLiteral("txtCounted"));
    m_txtCounted->setAlignment(Qt::AlignRight);
    m_txtNote = new QLineEdit(this);
    m_txtNote->setObjectName(QStringLiteral("txtNote"));
    // The note is limited to 200 characters.
    m_txtNote->setMaxLength(200);
    m_cmdConfirm = new QPushButton(QStringLiteral("F2 - บันทึกปิดยอด"), this);
    m_cmdConfirm->setObjectName(QStringLiteral("cmdConfirm"));
    m_cmdPrint = new QPushButton(QStringLiteral("พิมพ์"), this);
    m_cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    m_cmdPdf = new QPushButton(QStringLiteral("บันทึก PDF"), this);
    m_cmdPdf->setObjectName(QStringLiteral("cmdPdf"));
    m_cmdClose = new QPushButton(QStringLiteral("ESC - ปิด"), this);
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // With autoDefault off, Enter in a field goes to its returnPressed handler instead of pressing
    // a button.
    for (QPushButton* button : {m_cmdConfirm, m_cmdPrint, m_cmdPdf, m_cmdClose})
        button->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(m_lblShift);
    form->addRow(QStringLiteral("ช่วงเวลา :"), m_lblPeriod);
    form->addRow(QStringLiteral("เงินสด :"), m_lblCash);
    form->addRow(QStringLiteral("พร้อมเพย์ :"), m_lblPromptPay);
    form->addRow(QStringLiteral("รวมรับชำระ :"), m_lblPaid);
    form->addRow(QStringLiteral("ยกเลิก :"), m_lblCancelled);
    form->addRow(QStringLiteral("เงินสดที่ควรมี :"), m_lblExpectedCash);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("ส่วนลดและรายการยกเลิก"), this));
    layout->addWidget(m_lstLines);
    auto* entry = new QFormLayout;
    entry->addRow(QStringLiteral("เงินทอนตั้งต้น :"), m_txtFloat);
    entry->addRow(QStringLiteral("เงินสดที่นับได้ :"), m_txtCounted);
    entry->addRow(QStringLiteral("หมายเหตุ :"), m_txtNote);
    entry->addRow(QStringLiteral("ผลต่าง :"), m_lblDifference);
    layout->addLayout(entry);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {m_cmdConfirm, m_cmdPrint, m_cmdPdf, m_cmdClose})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    // The tab order float, counted, note, confirm follows the same chain as the Enter handlers
    // below.
    setTabOrder(m_txtFloat, m_txtCounted);
    setTabOrder(m_txtCounted, m_txtNote);
    setTabOrder(m_txtNote, m_cmdConfirm);

    // Each keystroke in the float or counted field recomputes the two derived labels.
    connect(m_txtFloat, &QLineEdit::textChanged, this, &FrmCashUp::showDifference);
    connect(m_txtFloat, &QLineEdit::returnPressed, m_txtCounted,
            [this] { m_txtCounted->setFocus(Qt::TabFocusReason); });
    connect(m_txtCounted, &QLineEdit::textChanged, this, &FrmCashUp::showDifference);
    connect(m_txtCounted, &QLineEdit::returnPressed, m_txtNote,
            [this] { m_txtNote->setFocus(Qt::TabFocusReason); });
    // Enter in the note field confirms, ending the float, counted, note chain.
    connect(m_txtNote, &QLineEdit::returnPressed, this, &FrmCashUp::confirm);
    connect(m_cmdConfirm, &QPushButton::clicked, this, &FrmCashUp::confirm);
    // Print and PDF use m_shift, and showShift enables them only once it is stored.
    connect(m_cmdPrint, &QPushButton::clicked, this,
            [this] { CashUpOutput::print(this, m_shift, m_shopName); });
    connect(m_cmdPdf, &QPushButton::clicked, this,
            [this] { CashUpOutput::savePdf(this, m_shift, m_shopName); });
    connect(m_cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    WindowKeys::install(this, [this](QKeyEvent* event) {
        // F2 confirms only while unstored. After storing, F2 goes unhandled.
        if (event->key() == Qt::Key_F2 && !stored()) {
            confirm();
            return true;
        }
        if (event->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        return false;
    });

    // The shift is read as of now, and its opening float pre-fills the field with two decimals.
    m_shift = ReadOpenShift(CounterConnection(), Clock::now());
    m_txtFloat->setText(FormatAmount(m_shift.openingFloat, false, 2));
    showShift();
    // Focus starts on the counted-cash field.
    m_txtCounted->setFocus();
}

void FrmCashUp::showShift()
{
    m_lblShift->setText(ShiftOwnerText(m_shift));
    // A shift with no valid start time shows "-" as its start.
    m_lblPeriod->setText(
        QStringLiteral("%1 ถึง %2")
            .arg(m_shift.from.isValid() ? ThaiDateTimeText(m_shift.from) : QStringLiteral("-"),
                 ThaiDateTimeText(m_shift.time)));
    m_lblCash->setText(totalsText(m_shift.cash));
    m_lblPromptPay->setText(totalsText(m_shift.promptPay));
    m_lblPaid->setText(totalsText(m_shift.paid()));
    m_lblCancelled->setText(QStringLiteral("%1 รายการ  มูลค่า %2")
                                .arg(m_shift.cancelledCount)
                                .arg(CashText(m_shift.cancelledAmount)));
    m_lstLines->clear();
    addLines(m_lstLines, QStringLiteral("ส่วนลด"), m_shift.discounts);
    addLines(m_lstLines, QStringLiteral("ยกเลิก"), m_shift.cancellations);
    // Everything below follows from this single stored-or-open test.
    const bool open = !stored();
    m_txtFloat->setReadOnly(!open);
    m_txtCounted->setReadOnly(!open);
    m_txtNote->setReadOnly(!open);
    m_cmdConfirm->setEnabled(open);
    m_cmdPrint->setEnabled(!open);
    m_cmdPdf->setEnabled(!open);
    // Runs last, so the derived labels match the state just set.
    showDifference();
}

void FrmCashUp::showDifference()
{
    // A stored cash-up shows the recorded difference, not one computed from the fields.
    if (stored()) {
        m_lblExpectedCash->setText(CashText(m_shift.expectedCash()));
        m_lblDifference->setText(CashText(m_shift.difference));
        return;
    }
    // A null error pointer means a bad amount only blanks a label while typing. The typed float
    // goes into a copy, so m_shift is untouched until confirm.
    const std::optional<Money> opening = ReadOpeningFloat(m_txtFloat->text(), nullptr);
    const std::optional<Money> counted = ReadCountedCash(m_txtCounted->text(), nullptr);
    CashUp typed = m_shift;
    typed.openingFloat = opening.value_or(Money());
    // Expected cash needs only the float, but the difference needs both amounts. For example,
    // expected 1,500.00 and counted 1,480.00 give -20.00.
    m_lblExpectedCash->setText(opening ? CashText(typed.expectedCash()) : QString());
    m_lblDifference->setText(opening && counted ? CashText(*counted - typed.expectedCash()) : QString());
}

void FrmCashUp::confirm()
{
    // Once stored, confirm does nothing, so another Enter or click cannot store the shift a second
    // time.
    if (stored())
        return;
    // The float is checked first, then the counted cash. The first bad one stops here with its
    // error shown and its field selected.
    const std::optional<Money> opening = typedAmount(m_txtFloat, ReadOpeningFloat);
    if (!opening)
        return;
    const std::optional<Money> counted = typedAmount(m_txtCounted, ReadCountedCash);
    if (!counted)
        return;
    // What RecordCashUp returns replaces m_shift. showShift then reads stored() from its id and
    // locks the fields.
    m_shift = RecordCashUp(CounterConnection(), Clock::now(), *opening, *counted, m_txtNote->text());
    showShift();
    // Focus moves to print, and the stored sheet is printed at once.
    m_cmdPrint->setFocus();
    CashUpOutput::print(this, m_shift, m_shopName);
}
