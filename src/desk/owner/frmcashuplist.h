#pragma once

#include "domain/cashup.h"

#include <QDate>
#include <QDialog>
#include <QList>

class QPushButton;
class QTreeWidget;

// The cash-ups made over a range of days, each with its difference; the chosen one can be printed
// or saved as PDF again.
class FrmCashUpList : public QDialog
{
    Q_OBJECT
public:
    // The sheets carry the shop's name.
    FrmCashUpList(QDate first, QDate last, const QString& shopName, QWidget* parent = nullptr);

    QTreeWidget* list() const { return m_list; }

private:
    std::optional<CashUp> chosen() const;

    QList<CashUp> m_cashUps;
    QTreeWidget* m_list;
    QPushButton* m_cmdPrint;
    QPushButton* m_cmdPdf;
    QString m_shopName;
};
