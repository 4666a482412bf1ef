#pragma once

#include "domain/cashup.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The cash-up of the shift: its figures, the cash counted and a note. Confirming stores it and
// offers it for printing; the operator may also save it as PDF.
class FrmCashUp : public QDialog
{
    Q_OBJECT
public:
    // The sheets carry the shop's name.
    explicit FrmCashUp(const QString& shopName, QWidget* parent = nullptr);

    // Whether the cash-up has been stored, and as what.
    bool stored() const { return m_shift.id != 0; }
    const CashUp& cashUp() const { return m_shift; }

    void confirm();

private:
    void showShift();
    void showDifference();

    CashUp m_shift;
    QLabel* m_lblShift = nullptr;
    QLabel* m_lblPeriod;
    QLabel* m_lblCash;
    QLabel* m_lblPromptPay;
    QLabel* m_lblPaid;
    QLabel* m_lblCancelled;
    QLabel* m_lblExpectedCash;
    QLabel* m_lblDifference;
    QTreeWidget* m_lstLines;
    QLineEdit* m_txtFloat;
    QLineEdit* m_txtCounted;
    QString m_shopName;
    QLineEdit* m_txtNote;
    QPushButton* m_cmdConfirm;
    QPushButton* m_cmdPrint;
    QPushButton* m_cmdPdf;
    QPushButton* m_cmdClose;
};
