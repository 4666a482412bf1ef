/*
 * Keeps the counter's one operator in a function-local static that every caller shares. begin
 * writes the login to the audit log before setting the operator and naming the connection. end
 * writes a logout only for someone signed in. stillValid reads the role from the accounts again on
 * each call.
 */
#include "domain/operatorsession.h"

#include "domain/auditlog.h"

#include "base/clock.h"
#include "store/connection.h"

namespace {

Operator& counterOperator()
{
    static Operator value;
    return value;
}

} // namespace

const Operator& OperatorSession::current()
{
    return counterOperator();
}

bool OperatorSession::signedIn()
{
    return !counterOperator().name.isEmpty();
}

void OperatorSession::begin(Connection& db, const Account& account)
{
    AuditLog::recordLogin(db, account.name, Clock::now());
    counterOperator() = {account.name, account.role};
    db.setOperatorName(account.name);
}

void OperatorSession::end(Connection& db)
{
    if (signedIn())
        AuditLog::recordLogout(db, counterOperator().name, Clock::now());
    // The role becomes Staff, not the default Owner that clear restores, so no owner rights remain
    // once accounts exist.
    counterOperator() = {QString(), Role::Staff};
    db.setOperatorName(QString());
}

void OperatorSession::clear(Connection& db)
{
    counterOperator() = {};
    db.setOperatorName(QString());
}

bool OperatorSession::stillValid(Connection& db)
{
    if (!signedIn()) {
        if (!Accounts::anyAccounts(db)) {
            // With no accounts, the empty operator gets the owner's role back, even after end left
            // Staff.
            counterOperator().role = Role::Owner;
            return true;
        }
        end(db);
        return false;
    }
    const std::optional<Account> account = Accounts::find(db, counterOperator().name);
    if (!account) {
        end(db);
        return false;
    }
    counterOperator().role = account->role;
    return true;
}
