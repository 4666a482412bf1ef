#pragma once

#include <QDialog>


// Finds members by a part of their name.
class frmFindMem : public QDialog
{
    Q_OBJECT
public:
    explicit frmFindMem(QWidget* parent = nullptr);
};
