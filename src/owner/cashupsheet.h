#pragma once

#include "owner/cashup.h"
#include "reports/reportlayout.h"
#include "reports/reportpage.h"

#include <QList>

// The printed cash-up: pages of positioned texts and rules on the reports' A4 sheet, so that the
// reports' painter prints it and their PDF writer saves it.
QList<ReportPage> BuildCashUpSheet(const CashUp& cashUp, const QString& cafeName,
                                   const ReportPaper& paper = ReportPaper());

// "1,234.50": two decimals, as the cash is counted.
QString CashText(Money amount);
