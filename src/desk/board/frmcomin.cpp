/*
 * Runs the check-in dialog, which takes either a member found by code or a walk-in customer typed
 * by name, plus a booked time from a time editor. Event filters on the two text fields drive the
 * entry: Enter on the code calls LookupMember, fills the name, refuses a member already playing,
 * and records the typed text with the member's code in m_member. save copies the entries into the
 * public ret fields, runs the optional submit callback while the dialog is still open, and accepts
 * only if that callback does not answer false. F2 saves and Escape cancels from anywhere in the
 * dialog.
 */
#include "desk/board/frmcomin.h"

#include "base/messages.h"
#include "domain/rentals.h"
#include "store/connection.h"
#include "widgets/fieldentry.h"
#include "widgets/windowkeys.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

namespace {
// Both the main Return key and the keypad Enter count as Enter.
bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}
} // namespace

frmComIn::frmComIn(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmComIn"));
    setWindowTitle(QStringLiteral("เพิ่มผู้ใช้เครื่อง"));

    m_lblComNo = new QLabel(this);
    m_lblComNo->setObjectName(QStringLiteral("LblComNO"));
    QFont big = m_lblComNo->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    m_lblComNo->setFont(big);

    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    LimitCharacters(m_text1, 13);
    m_text2 = new QLineEdit(this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_dtpTime = new QTimeEdit(this);
    m_dtpTime->setObjectName(QStringLiteral("dtpTime"));
    m_dtpTime->setDisplayFormat(QStringLiteral("HH:mm"));
    // The time starts at 00:00, so an untouched editor gives save a retTime of 0 minutes.
    m_dtpTime->setTime(QTime(0, 0));
    m_cmdOk = new QPushButton(QStringLiteral("บันทึก"), this);
    m_cmdOk->setObjectName(QStringLiteral("CmdOK"));
    m_command1 = new QPushButton(QStringLiteral("ยกเลิก"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_lblComNo, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("รหัส"), this), 1, 0);
    grid->addWidget(m_text1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("ชื่อ-สกุล"), this), 2, 0);
    grid->addWidget(m_text2, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("กำหนดเวลา"), this), 3, 0);
    grid->addWidget(m_dtpTime, 3, 1, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_command1);
    grid->addLayout(buttons, 4, 0, 1, 2);
    m_text2->setMinimumWidth(260);

    // Tab order is code, name, time, OK, cancel; the filters below move the focus along the same
    // path for Enter and the arrows.
    setTabOrder(m_text1, m_text2);
    setTabOrder(m_text2, m_dtpTime);
    setTabOrder(m_dtpTime, m_cmdOk);
    setTabOrder(m_cmdOk, m_command1);

    // The filters see Enter and the arrow keys before the line edits do, so eventFilter can move
    // the focus or start a lookup.
    m_text1->installEventFilter(this);
    m_text2->installEventFilter(this);
    connect(m_cmdOk, &QPushButton::clicked, this, &frmComIn::save);
    connect(m_command1, &QPushButton::clicked, this, &frmComIn::cancel);
    // F2 runs save and Escape runs cancel, from any field; other keys answer false and pass on.
    WindowKeys::install(this, [this](QKeyEvent* event) {
        if (event->key() == Qt::Key_F2) {
            save();
            return true;
        }
        if (event->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        return false;
    });
}

void frmComIn::setStationCaption(const QString& caption)
{
    m_lblComNo->setText(caption);
}

void frmComIn::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // OtherFocusReason is not one of the reasons the code field's filter skips, so every showing
    // also clears any earlier customer.
    m_text1->setFocus(Qt::OtherFocusReason);
}

// Resetting m_member matters as much as clearing the fields: with it empty, save takes the code as
// typed instead of a looked-up member's code.
void frmComIn::clearCustomer()
{
    m_member = {};
    m_text1->clear();
    m_text2->clear();
}

bool frmComIn::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the code field by any route other than the ones skipped below, for example Up from
    // the name or a mouse click, counts as coming back and wipes the customer.
    if (watched == m_text1) {
        if (event->type() == QEvent::FocusIn) {
            // Coming back to the code starts the customer afresh; a message box closing or the
            // window being reactivated is not coming back.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                clearCustomer();
        } else if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event))) {
            memberCodeEntered();
            // Consumed so the Enter does not also reach the dialog's default button and save a
            // half-entered customer.
            return true;
        }
    } else if (watched == m_text2) {
        if (event->type() == QEvent::FocusIn) {
            SelectAllText(m_text2);
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Enter or Down jumps to OK. Up returns with BacktabFocusReason, which the code
            // field's filter does not skip, so going up starts the customer afresh.
            if (isEnter(key) || key->key() == Qt::Key_Down) {
                m_cmdOk->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (key->key() == Qt::Key_Up) {
                m_text1->setFocus(Qt::BacktabFocusReason);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmComIn::memberCodeEntered()
{
    const QString typed = m_text1->text();
    const QString code = typed.trimmed();
    // A blank or all-space code means a walk-in: the focus moves on to the name field and nothing
    // is looked up.
    if (code.isEmpty()) {
        m_text2->setFocus(Qt::TabFocusReason);
        return;
    }
    // Cleared before the lookup so that a failed lookup cannot leave the previous member's name
    // beside a new code.
    m_text2->clear();
    // Looked up as typed; the duplicate check and the stored code are the member's own.
    const std::optional<CheckInMember> member = LookupMember(CounterConnection(), typed);
    if (!member) {
        ShowError(NotFoundMessage);
        // ActiveWindowFocusReason is one the code field's filter skips, so the wrong code stays in
        // the field to be corrected instead of being wiped.
        m_text1->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    m_text2->setText(member->name);
    const QString memId = member->code.trimmed();
    // The check uses the member's own trimmed code, so a code typed in another case or with spaces
    // still finds the same member at a station.
    if (IsCustomerPlaying(CounterConnection(), memId)) {
        ShowError(DuplicateMessage);
        clearCustomer();
        m_text1->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    // The untrimmed typed text is kept; save compares it exactly with the field, so any edit made
    // after the lookup makes save drop the looked-up code.
    m_member = {typed, memId};
    m_cmdOk->setFocus(Qt::TabFocusReason);
}

void frmComIn::save()
{
    const QString code = m_text1->text().trimmed();
    const QString name = m_text2->text().trimmed();
    // With both fields empty nothing is returned; the focus goes to the code with
    // OtherFocusReason, which also clears m_member through the filter.
    if (code.isEmpty() && name.isEmpty()) {
        m_text1->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Set before the submit callback runs because that callback reads the ret fields; it is reset
    // below if the write fails.
    SelectedFlag = true;
    const QTime time = m_dtpTime->time();
    // Minutes since midnight on the editor: 01:30 gives 1 × 60 + 30 = 90.
    retTime = time.hour() * 60 + time.minute();
    // A member looked up keeps the code as the member has it ("ab123" typed for "AB123"), so that
    // the rental is the member's at check-out; a code never looked up is taken as typed.
    retMemID = !m_member.first.isEmpty() && m_member.first == m_text1->text() ? m_member.second : code;
    retMemName = name;
    // A false answer means nothing was written: the flag goes back to false and the dialog stays
    // open with what was typed.
    if (m_submit && !m_submit()) {
        SelectedFlag = false;
        return;
    }
    accept();
}

void frmComIn::cancel()
{
    // SelectedFlag is false here: it is only true between a successful submit and accept.
    reject();
}
