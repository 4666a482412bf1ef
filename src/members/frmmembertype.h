#pragma once

#include <QDialog>


// The member types and their rates.
class frmMemberType : public QDialog
{
    Q_OBJECT
public:
    explicit frmMemberType(QWidget* parent = nullptr);
};
