/*
 * Gives the dialog its object name and a fixed window title.
 */
#include "members/frmfindmem.h"

frmFindMem::frmFindMem(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFindMem"));
    setWindowTitle(QStringLiteral("ค้นหารหัสลูกค้า"));
}
