#pragma once

#include "base/money.h"

#include <QByteArray>
#include <QString>

#include <optional>

// PromptPay, the Thai instant transfer, as a customer's banking app scans it from the counter.
namespace PromptPay {

// What the settings window tells the operator when an ID cannot be taken.
inline const QString AcceptedForms =
    QStringLiteral("รหัสพร้อมเพย์ต้องเป็นตัวเลขเท่านั้น: เบอร์มือถือ 10 หลัก (ขึ้นต้นด้วย 06, 08 หรือ 09),"
                   " เลขประจำตัวผู้เสียภาษี/บัตรประชาชน 13 หลัก หรือเลข e-Wallet 15 หลัก");
inline const QString NotAMobile =
    QStringLiteral("เบอร์มือถือสำหรับพร้อมเพย์ต้องขึ้นต้นด้วย 06, 08 หรือ 09 กรุณาตรวจสอบเบอร์อีกครั้ง");
inline const QString WrongCheckDigit =
    QStringLiteral("เลขประจำตัว 13 หลักนี้ไม่ถูกต้อง (หลักสุดท้ายไม่ตรงกับเลขตรวจสอบ) กรุณาตรวจสอบเลขอีกครั้ง");

// The ID as it is stored: blanks and dashes removed, then only a Thai mobile number (10 digits
// beginning with 06, 08 or 09), a 13-digit tax or citizen ID whose last digit is its check digit or
// a 15-digit e-wallet ID is taken. An empty text is valid (no PromptPay); anything else gives nothing.
std::optional<QString> normalizedId(const QString& typed);
// Why a typed ID is not taken (one of the texts above), or an empty text when it is.
QString refusal(const QString& typed);

// The EMVCo merchant-presented payload a banking app reads: dynamic, in baht, for this amount,
// closed by its CRC. `id` is a normalised, non-empty ID.
QString payload(const QString& id, Money amount);

// CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF, no reflection), the payload's checksum.
quint16 crc16(const QByteArray& data);

} // namespace PromptPay
