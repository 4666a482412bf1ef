/*
 * Decides from a role alone. The owner passes every owner command and every discount. Staff pass
 * no owner command, and their discounts are capped by the rent and, when the owner set one, by a
 * limit.
 */
#include "domain/permissions.h"

#include <algorithm>

bool Permissions::allows(Role role, OwnerCommand)
{
    return role == Role::Owner;
}

std::optional<QString> Permissions::refusal(Role role, OwnerCommand command)
{
    if (allows(role, command))
        return std::nullopt;
    return OwnerOnly;
}

Money Permissions::largestDiscount(Money rent, const DiscountLimit& limit)
{
    // A fixed limit: a rent of 50 with a limit of 100 gives 50, and a negative rent gives zero.
    if (!limit.percent)
        return std::min(limit.amount, std::max(rent, Money()));
    // Percent of the rent, rounded down, in steps that cannot overflow for any rent we store.
    constexpr qint64 Whole = 100 * Money::Scale;
    // The rent times the percent over 100, split into whole hundreds of baht and the rest. A rent
    // of 250 at 10 percent gives 2 × 10 plus 50 × 10 / 100, that is 25 baht.
    const qint64 units =
        rent.units() / Whole * limit.amount.units() + rent.units() % Whole * limit.amount.units() / Whole;
    return Money::fromUnits(units);
}

std::optional<QString> Permissions::discountRefusal(Role role, Money discount, Money rent,
                                                    const std::optional<DiscountLimit>& limit)
{
    if (role == Role::Owner)
        return std::nullopt;
    // Tested before the limit, so staff are held to the rent even when no limit is set.
    if (discount > rent)
        return QStringLiteral("ส่วนลดต้องไม่เกินค่าเช่า (%1 บาท)  ส่วนลดที่มากกว่านี้ใช้ได้เฉพาะเจ้าของร้านเท่านั้น")
            .arg(std::max(rent, Money()).toPlainString());
    if (!limit)
        return std::nullopt;
    const Money largest = largestDiscount(rent, *limit);
    if (discount <= largest)
        return std::nullopt;
    return QStringLiteral("ส่วนลดเกินวงเงินที่เจ้าของร้านกำหนด (ไม่เกิน %1 บาท)  ส่วนลดที่มากกว่านี้ใช้ได้เฉพาะเจ้าของร้านเท่านั้น")
        .arg(largest.toPlainString());
}

std::optional<QString> Permissions::discountQuestion(Money discount, Money rent)
{
    if (discount <= rent)
        return std::nullopt;
    return QStringLiteral("ส่วนลด %1 บาท มากกว่าค่าเช่า %2 บาท  ยอดสุทธิจะติดลบ %3 บาท  ต้องการให้ส่วนลดนี้หรือไม่")
        .arg(discount.toPlainString(), rent.toPlainString(), (rent - discount).toPlainString());
}
