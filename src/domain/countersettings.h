#pragma once

#include <QString>

class Connection;

// The counter's own settings: the shop's PromptPay ID and how receipts are printed.
struct CounterSettings {
    enum ReceiptMode { Never = 0, Ask = 1, Always = 2 };

    QString promptPayId; // normalised; empty: no PromptPay QR
    ReceiptMode receiptMode = Ask;
    int paperMillimetres = 80; // the receipt roll: 58 or 80
};

// The stored settings; the defaults above when none were saved.
CounterSettings LoadCounterSettings(Connection& db);
// Replaces the stored settings. The ID must already be normalised (PromptPay::normalizedId).
void SaveCounterSettings(Connection& db, const CounterSettings& settings);
