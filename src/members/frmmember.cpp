/*
 * Creates the member dialog, setting only its object name and title.
 */
#include "members/frmmember.h"

frmMember::frmMember(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMember"));
    setWindowTitle(QStringLiteral("ข้อมูลสมาชิก"));
}
