#pragma once

#include "domain/accounts.h"

#include <optional>

// The commands staff may not run. Everything else at the counter is open to both roles.
enum class OwnerCommand { Settings, MemberTypes, FullReset, Restore, DeleteMember, ReopenCashUp, Accounts };

// The one place that decides what an operator may do; the windows ask it.
namespace Permissions {

inline const QString OwnerOnly = QStringLiteral("คำสั่งนี้ใช้ได้เฉพาะเจ้าของร้านเท่านั้น");

bool allows(Role role, OwnerCommand command);
// The message that refuses `command` to `role`, or nothing.
std::optional<QString> refusal(Role role, OwnerCommand command);
// A discount above the owner's limit is refused to staff; without a limit nothing is.
std::optional<QString> discountRefusal(Role role, Money discount, Money rent,
                                       const std::optional<DiscountLimit>& limit);
// The largest discount the limit leaves on `rent`.
Money largestDiscount(Money rent, const DiscountLimit& limit);

} // namespace Permissions
