/*
 * Declares the member dialog, a QDialog with only a constructor.
 */
#pragma once

#include <QDialog>


// The registered members.
class frmMember : public QDialog
{
    Q_OBJECT
public:
    explicit frmMember(QWidget* parent = nullptr);
};
