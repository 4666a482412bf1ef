#pragma once

#include "base/money.h"
#include "domain/rentals.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class PromptPayQrView;
class QPushButton;
struct RentalBill;

// The payment dialog: the bill of a check-out and the discount the operator gives.
class FrmPayCom : public QDialog
{
    Q_OBJECT
public:
    explicit FrmPayCom(QWidget* parent = nullptr);

    // Shows the bill; the discount starts empty, so the net amount is the rent.
    void setBill(const QString& caption, const RentalBill& bill);
    // The shop's PromptPay ID: the net amount is then also shown as a QR code.
    void setPromptPayId(const QString& id);

    // Results, read after the dialog has closed.
    bool SelectedFlag = false;
    Money retDiscount;
    PaymentMethod retPaymentMethod = PaymentMethod::Cash;

    // Paid in cash (Enter on OK, F2) or by PromptPay (F3, or its button beside the QR code).
    void confirm(PaymentMethod method = PaymentMethod::Cash);
    void cancel();
    // The command the confirmation runs while the dialog is still open; when it answers false
    // (nothing written, say the server was out of reach) the dialog stays with what was typed.
    void setSubmit(std::function<bool()> submit) { m_submit = std::move(submit); }

    // Asked before a PromptPay payment is recorded; %1 is the net amount.
    static inline const QString PromptPayQuestion = QStringLiteral("ได้รับเงินผ่านพร้อมเพย์แล้ว %1 บาท ?");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A discount above the owner's limit is refused to staff; the dialog stays open.
    bool discountAllowed();
    std::function<bool()> m_submit;
    void recomputeNet();
    void confirmPromptPay();

    Money m_rent;
    QLabel* m_lblComNo;
    QLabel* m_lblMemId;
    QLabel* m_lblMemName;
    QLabel* m_lblTimeIn;
    QLabel* m_lblTimeOut;
    QLabel* m_lblTimeTotal;
    QLabel* m_lblAmt;
    QLabel* m_lblTotal;
    QLineEdit* m_txtDiscount;
    QPushButton* m_cmdPayOk;
    QPushButton* m_cmdCancel;
    QPushButton* m_cmdPayPromptPay;
    PromptPayQrView* m_qr;
};
