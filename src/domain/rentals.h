#pragma once

#include "base/money.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Connection;

// What each rental command reads and writes: check-in, the minute check of booked play time,
// payment, cancellation, moving a rental and extra time. No windows here; every moment is
// handed in by the caller so that one command uses one "now" throughout.

// An hourly rate and a minimum charge.
struct RentRates
{
    Money rate = Money::fromBaht(20);
    Money minimum;
};

// The rate times the hours used, as currency (four places, half to even), any started baht
// charged in full, and never below the minimum.
Money ComputeRent(qint64 minutes, Money rate, Money minimum);

// What a running rental has cost at a moment: the whole minutes since check-in (none when either
// moment is unreadable) and their rent at the customer's rates. The payment, the cancellation and
// the charge so far all value a rental this way.
struct RentalCharge {
    qint64 minutes = 0;
    Money rent;
};
RentalCharge ValueRental(const QDateTime& checkIn, const QDateTime& at, const RentRates& rates);

// The paid rentals and the cancelled ones are numbered separately.
enum class StatementTable { Statement, StatementDelete };

// Year (four digits) and a seven-digit sequence that restarts each year. A largest number from the
// same or a later year than `today` is continued. Call it inside the transaction that inserts the
// row, so the number and the row are one step.
QString NextStatementNumber(Connection& db, StatementTable table, QDate today);

// The shop's rates (20 an hour, no minimum, when there is no settings row).
RentRates ShopRates(Connection& db);
// The shop's rates, replaced by those of the customer's member type when the customer code names a
// member (without regard to Latin case, the exact code first) whose type exists.
RentRates CustomerRates(Connection& db, const QString& custId);
// The same, on shop rates already read.
RentRates CustomerRates(Connection& db, const QString& custId, const RentRates& shopRates);
// The same for several customer codes at once, in one statement: the charge so far of every running
// rental is valued each minute.
QHash<QString, RentRates> CustomerRates(Connection& db, const QStringList& custIds,
                                        const RentRates& shopRates);

// The discount typed in the payment dialog: its leading number once commas (thousands separators)
// are left out, rounded to whole satang. Both the net amount shown and the amount stored read it
// this way; a text without a leading number gives 0.
Money ReadDiscount(const QString& text);
// The charge as the payment dialog shows it: thousands separators, and its satang (or finer
// fractions) when it has any, so that it reads as the amount stored: 32, 10.50, 0.0005.
QString ChargeText(Money rent);

// Check-in dialog look-ups. The member with this code, compared without regard to Latin case (the
// exact code first), with its code as the member has it.
struct CheckInMember
{
    QString code;
    QString name; // trimmed
};
std::optional<CheckInMember> LookupMember(Connection& db, const QString& code);
// Whether a running rental is the member's with this code (in any Latin case, unless that form is
// another member's own code).
bool IsCustomerPlaying(Connection& db, const QString& memId);

// What became of a command that claims, ends or moves a rental. Another counter may have acted on
// the station since the operator looked; then nothing is written.
enum class RentalResult {
    Done,
    NoStation,      // the station has no row
    Taken,          // the station to be filled holds a rental
    Gone,           // the rental acted on has been paid, cancelled or moved
    AlreadyPlaying, // the member plays on another station
};

// A running rental as the operator saw it: who, and since when. Commands that end or move a rental
// act only while its station still holds this one.
struct SeenRental
{
    QString custId; // trimmed; empty for a walk-in
    QDateTime checkIn;
};

// Marks the free station occupied by the customer from `now` with the booked minutes. Refused when
// the station holds a rental, lies above the shop's station count (NoStation), or when the code
// names a member who plays on another station.
RentalResult WriteCheckIn(Connection& db, const QString& comId, const QString& custId,
                          const QString& custName, int timeLock, const QDateTime& now);

// A running rental whose booked play time is used up at `now`.
struct DueStation
{
    QString comId;
    QString custId;
    QString custName;
    QDateTime checkIn;
    int timeLock = 0;
};
// Occupied stations with booked time whose elapsed minutes have reached it, in the database's order.
QList<DueStation> StationsDue(Connection& db, const QDateTime& now);

// Adds extra minutes to the booking, provided the station still holds the rental that started at
// `checkIn`; gives the new booked minutes, or nothing when the rental is gone or another one runs.
std::optional<int> AddExtraTime(Connection& db, const QString& comId, const QDateTime& checkIn,
                                int extraMinutes);

// The bill of a check-out, valued at `checkOut`.
struct RentalBill
{
    QString comId;
    QString custId;   // trimmed; empty for a walk-in
    QString custName; // trimmed
    QDateTime checkIn;
    QDateTime checkOut;
    qint64 minutes = 0;
    Money rent;
    // The largest statement number when the rental was valued ("" for none yet; nothing when not
    // read): the payment numbers after it without asking again while it is still the largest.
    std::optional<QString> largestNumber;
};

// Values the station's rental at the customer's rates, writing nothing: the payment records the
// valuation with the rest. Nothing when the station has no row, is free, or holds another rental
// than the one seen.
std::optional<RentalBill> PrepareCheckOut(Connection& db, const QString& comId, const QDateTime& checkOut,
                                          const std::optional<SeenRental>& seen = std::nullopt);
// Records the check-out moment and the rent of a payment not made on the station row, which keeps
// them, while it still holds the billed rental.
void RecordValuation(Connection& db, const RentalBill& bill);

// How the customer paid.
enum class PaymentMethod { Cash, PromptPay };

// Writes the paid rental under the next statement number with how it was paid, and frees the
// station keeping the bill's check-out moment and rent, all or nothing. Gives the statement number; nothing
// (and no write) when the station no longer holds the billed rental.
std::optional<QString> RecordPayment(Connection& db, const RentalBill& bill, Money discount,
                                     PaymentMethod method = PaymentMethod::Cash);
// How the paid rental under this number was paid (cash when nothing says otherwise).
PaymentMethod StatementPaymentMethod(Connection& db, const QString& stmId);

// Cancels the station's rental: valued at the shop's rates (never a member type's), recorded among
// the cancelled rentals with the reason "***", and the station freed, all or nothing. Nothing when
// the station has no row, is free or holds another rental than the one seen; otherwise the bill and
// its number in the cancelled rentals.
struct CancelledRental
{
    RentalBill bill;
    QString stmId;
};
std::optional<CancelledRental> CancelRental(Connection& db, const QString& comId, const QDateTime& now,
                                            const std::optional<SeenRental>& seen = std::nullopt);

// Moves a running rental (customer, check-in moment, booked minutes) to a free station and frees the
// source, all or nothing. Gone when the source holds no rental or another than the one seen; Taken
// when the target is not free (or has no row, or lies above the shop's station count).
RentalResult MoveRentalRows(Connection& db, const QString& sourceComId, const QString& targetComId,
                            const std::optional<SeenRental>& seen = std::nullopt);
