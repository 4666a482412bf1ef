#pragma once

#include <QString>

class FrmReport;
class frmHistory;
class frmMember;
class frmSetup;

// Windows of the other families ask the main window, by signal, for what belongs to another
// family; these join them to the answer, the same way wherever such a window is opened.
namespace WindowLinks {

// The history's receipts are printed again as copies, over the history.
void connectHistory(frmHistory& history);
// The histories the members window opens, as connectHistory.
void connectMembers(frmMember& members);
// The report window's cash-ups and charts open over it, their sheets carrying the shop's name.
void connectReport(FrmReport& report, const QString& shopName);
// The counter's own settings (PromptPay ID, receipts) as a panel of the settings window.
void addCounterPanel(frmSetup& setup);

} // namespace WindowLinks
