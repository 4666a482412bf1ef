/*
 * Creates the member-type dialog, setting only its object name and title.
 */
#include "members/frmmembertype.h"

frmMemberType::frmMemberType(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMemberType"));
    setWindowTitle(QStringLiteral("ประเภทสมาชิก"));
}
