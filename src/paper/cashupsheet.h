#pragma once

#include "domain/cashup.h"
#include "paper/reportlayout.h"
#include "paper/reportpage.h"
#include "paper/rollsheet.h"

#include <QList>

// The printed cash-up: pages of positioned texts and rules on the reports' A4 sheet, so that the
// reports' painter prints it and their PDF writer saves it. It ends with lines to sign for who
// hands the drawer over and who receives it.
QList<ReportPage> BuildCashUpSheet(const CashUp& cashUp, const QString& cafeName,
                                   const ReportPaper& paper = ReportPaper());

// The same down a receipt roll of 58 or 80 mm, one page as long as it needs, for the counter's
// receipt printer.
RollSheet BuildCashUpRoll(const CashUp& cashUp, const QString& cafeName, int paperMillimetres);

// "1,234.50": two decimals, as the cash is counted.
QString CashText(Money amount);
