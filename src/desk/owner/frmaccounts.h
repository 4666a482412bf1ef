#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QTreeWidget;

// The owner's list of accounts: add one (name, password, role), delete one, give one a new
// password or another role, and the limit on the discount staff may give.
class FrmAccounts : public QDialog
{
    Q_OBJECT
public:
    explicit FrmAccounts(QWidget* parent = nullptr);
    ~FrmAccounts() override;

    QTreeWidget* list() const { return m_list; }
    void addAccount();
    void deleteAccount();
    void resetPassword();
    void changeRole();
    void saveDiscountLimit();

private:
    void reload();
    QString chosenName() const;
    // Shows a refusal, or reads the list again after a change that was made.
    // Whether the command was done; a refused one keeps what was typed, to be corrected.
    bool showOutcome(const std::optional<QString>& refusal);
    // The role a new account most likely has: the owner's for the first, staff's after it.
    void proposeRole();

    QTreeWidget* m_list;
    QLineEdit* m_txtName;
    QLineEdit* m_txtPassword;
    QComboBox* m_cboRole;
    QLineEdit* m_txtDiscLimit;
    QComboBox* m_cboDiscKind;
};
