#pragma once

#include "domain/accounts.h"

#include <optional>

// The commands staff may not run. Everything else at the counter is open to both roles.
enum class OwnerCommand {
    Settings,
    MemberTypes,
    FullReset,
    Restore,
    DeleteMember,
    ReopenCashUp,
    Accounts,
    EnrolStation
};

// The one place that decides what an operator may do; the windows ask it.
namespace Permissions {

inline const QString OwnerOnly = QStringLiteral("คำสั่งนี้ใช้ได้เฉพาะเจ้าของร้านเท่านั้น");

bool allows(Role role, OwnerCommand command);
// The message that refuses `command` to `role`, or nothing.
std::optional<QString> refusal(Role role, OwnerCommand command);
// A discount above the rent (a net below nothing) or above the owner's limit is refused to staff.
std::optional<QString> discountRefusal(Role role, Money discount, Money rent,
                                       const std::optional<DiscountLimit>& limit);
// The largest discount the limit leaves on `rent`: never more than the rent itself.
Money largestDiscount(Money rent, const DiscountLimit& limit);
// What the owner is asked before a discount above the rent is given, or nothing for one within it.
std::optional<QString> discountQuestion(Money discount, Money rent);

} // namespace Permissions
