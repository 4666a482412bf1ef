#pragma once

#include <QDialog>


// The paid rentals of one member.
class frmHistory : public QDialog
{
    Q_OBJECT
public:
    explicit frmHistory(QWidget* parent = nullptr);
};
