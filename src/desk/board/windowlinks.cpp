/*
 * Joins request signals of windows to their handlers. Each lambda uses the requesting window as
 * its context object, so the connection goes away with that window.
 */
#include "desk/board/windowlinks.h"

#include "base/messages.h"
#include "desk/board/countersettingspanel.h"
#include "desk/board/receiptprinting.h"
#include "desk/members/frmhistory.h"
#include "desk/members/frmmember.h"
#include "desk/owner/frmcashuplist.h"
#include "desk/owner/frmcharts.h"
#include "desk/reports/frmreport.h"
#include "desk/setup/frmsetup.h"
#include "domain/operatorsession.h"
#include "domain/permissions.h"

void WindowLinks::connectHistory(frmHistory& history)
{
    QObject::connect(&history, &frmHistory::receiptRequested, &history,
                     [&history](const QString& stmId) { ReceiptPrinting::print(&history, stmId, true); });
}

void WindowLinks::connectMembers(frmMember& members)
{
    // The members window emits historyOpened before running the history. Joining it here gives
    // those histories the same receipt printing.
    QObject::connect(&members, &frmMember::historyOpened, &members,
                     [](frmHistory* history) { connectHistory(*history); });
}

void WindowLinks::connectReport(FrmReport& report, const QString& shopName)
{
    QObject::connect(
        &report, &FrmReport::cashUpsRequested, &report, [&report, shopName](QDate first, QDate last) {
            // The cash-up list is checked against the operator's role before it opens. A refusal
            // is shown as an error and no window opens. Charts have no such check.
            if (const std::optional<QString> refusal =
                    Permissions::refusal(OperatorSession::current().role, OwnerCommand::ReopenCashUp)) {
                ShowError(*refusal);
                return;
            }
            // The window lives on the stack, and exec blocks until it closes.
            FrmCashUpList window(first, last, shopName, &report);
            window.exec();
        });
    QObject::connect(&report, &FrmReport::chartsRequested, &report,
                     [&report, shopName](QDate first, QDate last) {
                         FrmCharts window(first, last, shopName, &report);
                         window.exec();
                     });
}

void WindowLinks::addCounterPanel(frmSetup& setup)
{
    auto* panel = new CounterSettingsPanel(&setup);
    // The panel is a child of the setup window. The two lambdas hand setup the panel's input check
    // and its save.
    setup.addPanel(
        panel, [panel] { return panel->checkInput(); }, [panel] { panel->save(); });
}
