#pragma once

#include "base/money.h"

#include <QLabel>

// The PromptPay QR code of an amount, for the customer to scan across the counter. Shows nothing
// when the shop has no PromptPay ID or there is nothing to pay.
class PromptPayQrView : public QLabel
{
    Q_OBJECT
public:
    explicit PromptPayQrView(QWidget* parent = nullptr);

    void setPayee(const QString& promptPayId);
    void showAmount(Money amount);

    // The payload the code shows now; empty when none is shown.
    QString payload() const { return m_payload; }

private:
    QString m_payee;
    QString m_payload;
};
