#pragma once

#include <QDialog>


// Choice of report and period.
class FrmReport : public QDialog
{
    Q_OBJECT
public:
    explicit FrmReport(QWidget* parent = nullptr);
};
