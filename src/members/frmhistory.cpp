#include "members/frmhistory.h"

frmHistory::frmHistory(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("ประวัติการใช้บริการ"));
}
