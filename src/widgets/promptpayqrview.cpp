/*
 * Shows a PromptPay QR code for an amount. setPayee only stores the ID; the next showAmount builds
 * the payload, draws it and shows the label, or clears and hides it when there is no ID or the
 * amount is not above zero.
 */
#include "widgets/promptpayqrview.h"

#include "domain/promptpay.h"
#include "paper/promptpayqr.h"

#include <QPixmap>

namespace {
// About 6 cm across on a common counter screen: a phone reads it from an arm's length.
constexpr int ModulePixels = 6;
} // namespace

PromptPayQrView::PromptPayQrView(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("imgPromptPay"));
    setAlignment(Qt::AlignCenter);
    // Hidden until showAmount has a payload to draw.
    hide();
}

void PromptPayQrView::setPayee(const QString& promptPayId)
{
    m_payee = promptPayId;
}

void PromptPayQrView::showAmount(Money amount)
{
    const QString payload =
        m_payee.isEmpty() || amount <= Money() ? QString() : PromptPay::payload(m_payee, amount);
    // An unchanged payload skips redrawing, so repeated calls cost little.
    if (payload == m_payload)
        return;
    m_payload = payload;
    if (payload.isEmpty()) {
        clear();
        hide();
        return;
    }
    setPixmap(QPixmap::fromImage(QrCodeImage(payload, ModulePixels)));
    setToolTip(QStringLiteral("พร้อมเพย์ ") + m_payee);
    show();
}
