/*
 * Builds the dialog over the main window, giving it a name and title.
 */
#include "setup/frmsetup.h"

#include "app/frmrent.h"

frmSetup::frmSetup(FrmRent* mainWindow) : QDialog(mainWindow)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("กำหนดค่าเริ่มต้น"));
}
