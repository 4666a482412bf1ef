/*
 * A dialog that manages accounts over the counter connection. The constructor builds the account
 * list, name, password and role fields with four command buttons, and a discount-limit row, then
 * fills the list and any saved limit. Each command passes what is typed to an Accounts function
 * and hands the optional refusal to showOutcome. On a refusal, showOutcome shows it and leaves the
 * fields as typed; otherwise it clears the password and rereads the list. Picking a row only
 * copies its name and role into the fields, so delete, reset password and change role act on the
 * name in the field.
 */
#include "desk/owner/frmaccounts.h"

#include "base/messages.h"
#include "domain/accounts.h"
#include "store/connection.h"
#include "widgets/windowkeys.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Turns off autoDefault so that pressing Enter in a field of the dialog does not press this
// button. The object name lets the button be found by name.
QPushButton* addButton(QHBoxLayout* row, const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

} // namespace

FrmAccounts::FrmAccounts(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAccounts"));
    setWindowTitle(QStringLiteral("บัญชีผู้ใช้"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstAccounts"));
    // Column 1 shows the role as text, and reload also stores the role in it as an int under
    // Qt::UserRole. The selection handler reads that int back.
    m_list->setHeaderLabels({QStringLiteral("ชื่อผู้ใช้"), QStringLiteral("สิทธิ์")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(m_list);

    auto* fields = new QFormLayout;
    m_txtName = new QLineEdit(this);
    m_txtName->setObjectName(QStringLiteral("txtName"));
    m_txtPassword = new QLineEdit(this);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_cboRole = new QComboBox(this);
    m_cboRole->setObjectName(QStringLiteral("cboRole"));
    // Each item carries its Role as an int, so findData and currentData map between the combo and
    // Role whatever the item order.
    m_cboRole->addItem(Accounts::roleText(Role::Staff), int(Role::Staff));
    m_cboRole->addItem(Accounts::roleText(Role::Owner), int(Role::Owner));
    fields->addRow(QStringLiteral("ชื่อผู้ใช้"), m_txtName);
    fields->addRow(QStringLiteral("รหัสผ่าน"), m_txtPassword);
    fields->addRow(QStringLiteral("สิทธิ์"), m_cboRole);
    layout->addLayout(fields);
    auto* commands = new QHBoxLayout;
    connect(addButton(commands, QStringLiteral("cmdAdd"), QStringLiteral("เพิ่มบัญชี"), this),
            &QPushButton::clicked, this, &FrmAccounts::addAccount);
    connect(addButton(commands, QStringLiteral("cmdDelete"), QStringLiteral("ลบบัญชี"), this),
            &QPushButton::clicked, this, &FrmAccounts::deleteAccount);
    connect(addButton(commands, QStringLiteral("cmdPassword"), QStringLiteral("ตั้งรหัสผ่านใหม่"), this),
            &QPushButton::clicked, this, &FrmAccounts::resetPassword);
    connect(addButton(commands, QStringLiteral("cmdRole"), QStringLiteral("เปลี่ยนสิทธิ์"), this),
            &QPushButton::clicked, this, &FrmAccounts::changeRole);
    layout->addLayout(commands);

    auto* limit = new QHBoxLayout;
    m_txtDiscLimit = new QLineEdit(this);
    m_txtDiscLimit->setObjectName(QStringLiteral("txtDiscLimit"));
    m_cboDiscKind = new QComboBox(this);
    m_cboDiscKind->setObjectName(QStringLiteral("cboDiscKind"));
    m_cboDiscKind->addItem(QStringLiteral("บาท"));
    m_cboDiscKind->addItem(QStringLiteral("% ของค่าเช่า"));
    limit->addWidget(new QLabel(QStringLiteral("ส่วนลดสูงสุดที่พนักงานให้ได้ (ว่างไว้ = ไม่จำกัด)"), this));
    limit->addWidget(m_txtDiscLimit);
    limit->addWidget(m_cboDiscKind);
    connect(addButton(limit, QStringLiteral("cmdSaveLimit"), QStringLiteral("บันทึกวงเงิน"), this),
            &QPushButton::clicked, this, &FrmAccounts::saveDiscountLimit);
    layout->addLayout(limit);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    connect(addButton(bottom, QStringLiteral("cmdClose"), QStringLiteral("ESC - ปิด"), this),
            &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(bottom);
    // Only Escape is handled, and it closes the dialog like the close button does. Every other key
    // is passed on.
    WindowKeys::install(this, [this](QKeyEvent* event) {
        if (event->key() != Qt::Key_Escape)
            return false;
        reject();
        return true;
    });

    // The row is filled only when a limit is saved. With none saved the field stays empty, which
    // saveDiscountLimit reads as no limit. Index 1 is the percent kind, in the order the two kinds
    // were added.
    if (const std::optional<DiscountLimit> current = Accounts::discountLimit(CounterConnection())) {
        m_txtDiscLimit->setText(current->amount.toPlainString());
        m_cboDiscKind->setCurrentIndex(current->percent ? 1 : 0);
    }
    // proposeRole counts the rows, so the list must be filled before it runs.
    reload();
    proposeRole();
    // A null current item is skipped and the fields keep what they hold. Otherwise the row's name
    // and role go into the fields.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item)
            return;
        m_txtName->setText(item->text(0));
        m_cboRole->setCurrentIndex(m_cboRole->findData(item->data(1, Qt::UserRole)));
    });
    resize(640, 420);
}

FrmAccounts::~FrmAccounts()
{
    // Empties the password field when the dialog goes away.
    m_txtPassword->clear();
}

void FrmAccounts::reload()
{
    // The list is rebuilt from scratch on every reload.
    m_list->clear();
    const QList<Account> accounts = Accounts::list(CounterConnection());
    for (const Account& account : accounts) {
        auto* item = new QTreeWidgetItem({account.name, Accounts::roleText(account.role)});
        item->setData(1, Qt::UserRole, int(account.role));
        m_list->addTopLevelItem(item);
    }
}

QString FrmAccounts::chosenName() const
{
    return m_txtName->text().trimmed();
}

bool FrmAccounts::showOutcome(const std::optional<QString>& refusal)
{
    if (refusal) {
        ShowError(*refusal);
        return false;
    }
    // Only the password field is emptied on success. The name stays for the caller to clear or
    // keep.
    m_txtPassword->clear();
    reload();
    return true;
}

void FrmAccounts::proposeRole()
{
    // The owner role is proposed only when the list is empty. For example, 0 rows proposes Owner
    // and 3 rows proposes Staff.
    const Role role = m_list->topLevelItemCount() == 0 ? Role::Owner : Role::Staff;
    m_cboRole->setCurrentIndex(m_cboRole->findData(int(role)));
}

void FrmAccounts::addAccount()
{
    // Name and password go to Accounts::create as typed. On success the name is cleared and a role
    // proposed again, because the list now has one more row.
    if (!showOutcome(Accounts::create(CounterConnection(), m_txtName->text(), m_txtPassword->text(),
                                      Role(m_cboRole->currentData().toInt()))))
        return;
    m_txtName->clear();
    proposeRole();
}

void FrmAccounts::deleteAccount()
{
    // The question defaults to No, and any answer but Yes cancels.
    if (AskYesNo(QStringLiteral("ต้องการลบบัญชี %1  หรือไม่").arg(chosenName()), false) != Messages::Yes)
        return;
    showOutcome(Accounts::remove(CounterConnection(), chosenName()));
}

void FrmAccounts::resetPassword()
{
    // The new password is whatever is typed in the password field, with no trimming.
    showOutcome(Accounts::resetPassword(CounterConnection(), chosenName(), m_txtPassword->text()));
}

void FrmAccounts::changeRole()
{
    showOutcome(Accounts::setRole(CounterConnection(), chosenName(), Role(m_cboRole->currentData().toInt())));
}

void FrmAccounts::saveDiscountLimit()
{
    // An empty field saves no limit (nullopt). Otherwise the text must parse as Money or nothing
    // is saved. For example, "50" with the percent kind gives {50, true}.
    std::optional<DiscountLimit> limit;
    const QString text = m_txtDiscLimit->text().trimmed();
    if (!text.isEmpty()) {
        const std::optional<Money> amount = Money::parse(text);
        if (!amount) {
            ShowError(Accounts::LimitInvalid);
            return;
        }
        limit = DiscountLimit{*amount, m_cboDiscKind->currentIndex() == 1};
    }
    // The account list is not reread here, because the limit does not change it.
    if (const std::optional<QString> refusal = Accounts::setDiscountLimit(CounterConnection(), limit))
        ShowError(*refusal);
    else
        ShowInfo(QStringLiteral("บันทึกวงเงินส่วนลดเรียบร้อยแล้ว"));
}
