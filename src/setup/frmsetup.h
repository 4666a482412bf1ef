#pragma once

#include <QDialog>

class FrmRent;
// The shop's settings and the station count.
class frmSetup : public QDialog
{
    Q_OBJECT
public:
    explicit frmSetup(FrmRent* mainWindow);
};
