/*
 * A group box that edits the counter's own settings: the PromptPay ID, when to print a receipt,
 * and the receipt paper width. The constructor builds the fields and fills them from
 * LoadCounterSettings on the counter connection. checkInput rejects an ID that PromptPay::refusal
 * objects to and returns focus to its field. save writes the normalised ID and the two combo
 * values back, then shows the ID in the form it was stored.
 */
#include "desk/board/countersettingspanel.h"

#include "base/messages.h"
#include "domain/countersettings.h"
#include "domain/promptpay.h"
#include "store/connection.h"
#include "widgets/fieldentry.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

CounterSettingsPanel::CounterSettingsPanel(QWidget* parent) : QGroupBox(QStringLiteral("รับเงินหน้าร้าน"), parent)
{
    setObjectName(QStringLiteral("fraCounter"));
    m_txtPromptPay = new QLineEdit(this);
    m_txtPromptPay->setObjectName(QStringLiteral("txtPromptPay"));
    m_txtPromptPay->setMaxLength(24);
    m_txtPromptPay->setPlaceholderText(QStringLiteral("เบอร์มือถือ / เลขประจำตัว 13 หลัก / e-Wallet 15 หลัก"));
    m_cboReceipt = new QComboBox(this);
    m_cboReceipt->setObjectName(QStringLiteral("cboReceipt"));
    // Each item's data holds the enum value, so findData can map a stored mode back to its row.
    m_cboReceipt->addItem(QStringLiteral("ไม่พิมพ์"), int(CounterSettings::Never));
    m_cboReceipt->addItem(QStringLiteral("ถามทุกครั้งหลังรับเงิน"), int(CounterSettings::Ask));
    m_cboReceipt->addItem(QStringLiteral("พิมพ์ทุกครั้ง"), int(CounterSettings::Always));
    m_cboPaper = new QComboBox(this);
    m_cboPaper->setObjectName(QStringLiteral("cboPaper"));
    // The item data is the paper width in millimetres, the same number that is stored.
    m_cboPaper->addItem(QStringLiteral("กระดาษม้วน 58 มม."), 58);
    m_cboPaper->addItem(QStringLiteral("กระดาษม้วน 80 มม."), 80);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("พร้อมเพย์ :"), m_txtPromptPay);
    form->addRow(QStringLiteral("ใบเสร็จ :"), m_cboReceipt);
    form->addRow(QStringLiteral("กระดาษใบเสร็จ :"), m_cboPaper);
    FieldEntry::install(m_txtPromptPay);

    const CounterSettings settings = LoadCounterSettings(CounterConnection());
    m_txtPromptPay->setText(settings.promptPayId);
    // findData gives -1 for a stored value that is not in the list, and setCurrentIndex(-1) then
    // leaves the combo with nothing selected.
    m_cboReceipt->setCurrentIndex(m_cboReceipt->findData(int(settings.receiptMode)));
    m_cboPaper->setCurrentIndex(m_cboPaper->findData(settings.paperMillimetres));
}

bool CounterSettingsPanel::checkInput()
{
    const QString refusal = PromptPay::refusal(m_txtPromptPay->text());
    // An empty refusal means PromptPay::refusal accepts the text.
    if (refusal.isEmpty())
        return true;
    ShowError(refusal);
    m_txtPromptPay->setFocus();
    return false;
}

void CounterSettingsPanel::save()
{
    CounterSettings settings;
    // Text that normalizedId gives no value for is stored as an empty ID.
    settings.promptPayId = PromptPay::normalizedId(m_txtPromptPay->text()).value_or(QString());
    settings.receiptMode = CounterSettings::ReceiptMode(m_cboReceipt->currentData().toInt());
    settings.paperMillimetres = m_cboPaper->currentData().toInt();
    SaveCounterSettings(CounterConnection(), settings);
    // The field then shows the normalised form that was saved.
    m_txtPromptPay->setText(settings.promptPayId);
}
