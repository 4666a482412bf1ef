/*
 * Sets up an empty dialog with an object name and a Thai window title.
 */
#include "reports/frmreport.h"

FrmReport::FrmReport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmReport"));
    setWindowTitle(QStringLiteral("รายงาน"));
}
