#pragma once

#include "domain/accounts.h"

#include <QDialog>

#include <optional>

class QLineEdit;

// Who works at the counter: a name and a password. OK checks them; the dialog closes only on a
// login that holds, with the account in retAccount.
class FrmLogin : public QDialog
{
    Q_OBJECT
public:
    explicit FrmLogin(QWidget* parent = nullptr);
    ~FrmLogin() override;

    bool SelectedFlag = false;
    std::optional<Account> retAccount;

    QLineEdit* nameField() const { return m_txtName; }
    QLineEdit* passwordField() const { return m_txtPassword; }
    void tryLogIn();

private:
    QLineEdit* m_txtName;
    QLineEdit* m_txtPassword;
};
