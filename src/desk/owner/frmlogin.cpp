/*
 * Builds the login dialog, which has a name field, a masked password field, and OK and Cancel
 * buttons, and checks each login when OK is clicked. tryLogIn passes the trimmed name, the
 * password as typed and the current time to Accounts::logIn. Only a result that carries an account
 * sets SelectedFlag and retAccount and accepts the dialog. A refusal shows its message and keeps
 * the dialog open.
 */
#include "desk/owner/frmlogin.h"

#include "base/clock.h"
#include "base/messages.h"
#include "store/connection.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

FrmLogin::FrmLogin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("เข้าสู่ระบบ"));
    auto* layout = new QFormLayout(this);
    m_txtName = new QLineEdit(this);
    m_txtName->setObjectName(QStringLiteral("txtName"));
    m_txtPassword = new QLineEdit(this);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    layout->addRow(QStringLiteral("ชื่อผู้ใช้"), m_txtName);
    layout->addRow(QStringLiteral("รหัสผ่าน"), m_txtPassword);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("ตกลง"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOk"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("ยกเลิก"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addRow(buttons);
    connect(ok, &QPushButton::clicked, this, &FrmLogin::tryLogIn);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_txtName->setFocus();
}

// The password typed does not outlive the dialog.
FrmLogin::~FrmLogin()
{
    m_txtPassword->clear();
}

void FrmLogin::tryLogIn()
{
    const Accounts::LoginResult result = Accounts::logIn(CounterConnection(), m_txtName->text().trimmed(),
                                                         m_txtPassword->text(), Clock::now());
    // The password is emptied whether or not the login held, so a refused password has to be typed
    // again in full.
    m_txtPassword->clear();
    if (!result.account) {
        ShowError(result.message);
        m_txtPassword->setFocus();
        return;
    }
    // Both are set before accept(), so a caller reading them once exec() returns finds the
    // account.
    SelectedFlag = true;
    retAccount = result.account;
    accept();
}
