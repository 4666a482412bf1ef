#pragma once

#include <QString>

namespace RoleCommand {

// --add-counter-role NAME --database ADDRESS: run with the role that owns the shop's database,
// asks (where the shop keeps accounts) for an owner's login, then for the new role's password
// twice on the terminal (or piped), makes the role and says in Thai what it may do. 0 when made.
int addCounterRole(const QString& database, const QString& name);

} // namespace RoleCommand
