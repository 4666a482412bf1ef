#include "domain/rentals.h"

#include "base/clock.h"
#include "base/formatting.h"
#include "base/stations.h"
#include "domain/auditlog.h"
#include "domain/stationboard.h"
#include "store/changenotifier.h"
#include "store/codematch.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"

#include <QSet>

namespace {

// The customer as the record names them: the code and the name, the name alone for a walk-in.
QString customerText(const QString& custId, const QString& custName)
{
    return custId.isEmpty() ? custName : custId + QLatin1Char(' ') + custName;
}

QString elevenDigits(qint64 number)
{
    return QStringLiteral("%1").arg(number, 11, 10, QLatin1Char('0'));
}

// Another counter may have lowered the station count since this one drew its board: a rental
// above the count would run where no board shows it, until the next start drops it unpaid.
bool aboveStationCount(const QString& comId, int stationCount)
{
    return comId > Stations::number(stationCount);
}

bool aboveStationCount(Connection& db, const QString& comId)
{
    return aboveStationCount(comId, ReadStationCount(db));
}

// The station's running rental, valued at `at` with the given rates; nothing when the station has
// no row, is free, or holds another rental than the one seen. Inside a command's transaction this
// is what the command acts on, whatever another counter did before. `extraColumns` (each after a
// comma, the station row named `c`, `joins` beside it with their bound `joinValues`) are read in the
// same statement, saving a round trip to a server, into `extraValues`.
std::optional<RentalBill> readRental(Connection& db, const QString& comId, const QDateTime& at,
                                     const std::optional<SeenRental>& seen,
                                     const QString& extraColumns = QString(),
                                     QVariantList* extraValues = nullptr, const QString& joins = QString(),
                                     const QVariantList& joinValues = {})
{
    const QVariantList row =
        db.selectRow(QStringLiteral("Select c.CustID, c.CustName, c.ComChkIn, c.ComRecSts") + extraColumns +
                         QStringLiteral(" From Computer c") + joins + QStringLiteral(" Where c.ComID = ?"),
                     joinValues + QVariantList{comId});
    if (extraValues)
        *extraValues = row.mid(4);
    if (row.isEmpty() || row.at(3).toString() != QLatin1String("1"))
        return std::nullopt;
    RentalBill bill;
    bill.comId = comId;
    bill.custId = trimmedText(row.at(0));
    bill.custName = trimmedText(row.at(1));
    bill.checkIn = fromDbMoment(row.at(2));
    bill.checkOut = at;
    // Compared as stored: to the second, whatever fraction the moment seen carried.
    if (seen && (bill.custId != seen->custId || toDbMoment(bill.checkIn) != toDbMoment(seen->checkIn)))
        return std::nullopt;
    return bill;
}

void valueBill(RentalBill& bill, const RentRates& rates)
{
    const RentalCharge charge = ValueRental(bill.checkIn, bill.checkOut, rates);
    bill.minutes = charge.minutes;
    bill.rent = charge.rent;
}

// The moment and the rent of the last valuation stay on the station row, as at every check-out.
void recordValuation(Connection& db, const RentalBill& bill)
{
    db.execute(QStringLiteral("Update Computer Set ComChkOut = ?, ComPayAmt = ? Where ComID = ?"),
               {toDbMoment(bill.checkOut), bill.rent.toVariant(), bill.comId});
}

// The same as the rental ends: the valuation stays on the station row as it is freed.
Dialect::Statement recordValuationAndFree(const RentalBill& bill)
{
    return {
        QStringLiteral("Update Computer Set ComChkOut = ?, ComPayAmt = ?, ComRecSts = '0' Where ComID = ?"),
        {toDbMoment(bill.checkOut), bill.rent.toVariant(), bill.comId}};
}

// Whether the statement under this number is the bill's rental (a commit whose outcome is unknown).
bool statementWritten(Connection& db, StatementTable table, const QString& stmId, const RentalBill& bill)
{
    const QString sql =
        table == StatementTable::Statement
            ? QStringLiteral(
                  "Select Count(*) From Statement Where StmID = ? And StmComID = ? And StmTimeIn = ?")
            : QStringLiteral("Select Count(*) From StatementDelete Where StmID = ? And StmComID = ?"
                             " And StmTimeIn = ?");
    return db.selectValue(sql, {stmId, bill.comId, toDbMoment(bill.checkIn)}).toInt() > 0;
}

// The shop's rates as columns of another statement: whether there is a settings row, then its rate
// and minimum.
const QString ShopRateColumns = QStringLiteral(", Exists (Select 1 From CafeSetup),"
                                               " (Select CafeRentRate From CafeSetup Limit 1),"
                                               " (Select CafeMinRentAmt From CafeSetup Limit 1)");

RentRates shopRatesOf(const QVariantList& columns)
{
    RentRates rates;
    if (columns.value(0).toBool()) {
        rates.rate = Money::fromVariant(columns.value(1));
        rates.minimum = Money::fromVariant(columns.value(2));
    }
    return rates;
}

// The rates of the station row's customer (CustomerRates) as columns of the row's statement, with
// the joins they need: the member type found, its rate and minimum, and the code as stored.
QString customerRateColumns()
{
    return QStringLiteral(", RentType.MemTypeID, RentType.MemRentAmt, RentType.MemMinRentAmt, c.CustID");
}

QString customerRateJoins(const Dialect& dialect)
{
    return QStringLiteral(" Left Join Member RentMember On RentMember.MemID = ") +
           CodeMatch::memberNamedBy(dialect, QStringLiteral("c.CustID")) +
           QStringLiteral(" Left Join MemberType RentType On RentType.MemTypeID = RentMember.MemTypeID");
}

// A payment's writes under the statement number `stmId`: the statement, how it was paid, its
// record, and the station freed with the valuation kept.
QList<Dialect::Statement> paymentWrites(Connection& db, const RentalBill& bill, const QString& stmId,
                                        Money discount, PaymentMethod method)
{
    return {
        {QStringLiteral("Insert Into Statement (StmID, StmDate, StmCustID, StmCustName, StmComID, StmTimeIn,"
                        " StmTimeOut, StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt)"
                        " Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {stmId, DateToCode(bill.checkOut.date()), bill.custId, bill.custName, bill.comId,
          toDbMoment(bill.checkIn), toDbMoment(bill.checkOut), bill.minutes, bill.rent.toVariant(),
          discount.toVariant(), (bill.rent - discount).toVariant()}},
        {QStringLiteral("Insert Into StatementPayment (StmID, PayMethod, PayOperator) Values (?, ?, ?)"),
         {stmId, method == PaymentMethod::PromptPay ? QStringLiteral("P") : QStringLiteral("C"),
          db.operatorName()}},
        AuditLog::insert(
            db,
            {AuditLog::Action::Payment, bill.comId, stmId, AuditLog::amountText(bill.rent),
             QStringLiteral("%1 ส่วนลด %2 สุทธิ %3")
                 .arg(method == PaymentMethod::PromptPay ? QStringLiteral("พร้อมเพย์")
                                                         : QStringLiteral("เงินสด"),
                      AuditLog::amountText(discount), AuditLog::amountText(bill.rent - discount))},
            bill.checkOut),
        recordValuationAndFree(bill)};
}

const QString LargestStatementColumn = QStringLiteral(", (Select Max(StmID) From Statement)");
const QString LargestCancelledColumn = QStringLiteral(", (Select Max(StmID) From StatementDelete)");

// The number after the largest one so far (null when there is none) for a row dated `today`.
QString numberAfter(const QVariant& largest, QDate today)
{
    const QString candidate =
        QStringLiteral("%1").arg(today.year(), 4, 10, QLatin1Char('0')) + QStringLiteral("0000001");
    if (largest.isNull())
        return candidate;
    const QString text = largest.toString();
    // A number of this year or of a later one is continued; an older year restarts the count.
    if (text.left(4) < candidate.left(4))
        return candidate;
    return elevenDigits(qint64(LeadingNumber(text)) + 1);
}

} // namespace

Money ComputeRent(qint64 minutes, Money rate, Money minimum)
{
    const double product = rate.toDouble() * (double(minutes) / 60.0);
    Money rent = Money::fromDoubleHalfEven(product).raisedToWholeBaht();
    if (rent < minimum)
        rent = minimum;
    return rent;
}

RentalCharge ValueRental(const QDateTime& checkIn, const QDateTime& at, const RentRates& rates)
{
    RentalCharge charge;
    if (checkIn.isValid() && at.isValid())
        charge.minutes = MinutesElapsed(checkIn, at);
    charge.rent = ComputeRent(charge.minutes, rates.rate, rates.minimum);
    return charge;
}

QString NextStatementNumber(Connection& db, StatementTable table, QDate today)
{
    return numberAfter(db.selectValue(table == StatementTable::Statement
                                          ? QStringLiteral("Select Max(StmID) From Statement ")
                                          : QStringLiteral("Select Max(StmID) From StatementDelete ")),
                       today);
}

RentRates ShopRates(Connection& db)
{
    RentRates rates;
    QSqlQuery row = db.openRecordset(QStringLiteral("Select CafeRentRate,CafeMinRentAmt  From CafeSetup"));
    if (row.next()) {
        rates.rate = Money::fromVariant(row.value(0));
        rates.minimum = Money::fromVariant(row.value(1));
    }
    return rates;
}

RentRates CustomerRates(Connection& db, const QString& custId)
{
    return CustomerRates(db, custId, ShopRates(db));
}

RentRates CustomerRates(Connection& db, const QString& custId, const RentRates& shopRates)
{
    // The member the code names (the exact code first), then its type: a member whose type is gone
    // pays the shop's rates, even beside a case variant whose type exists.
    const CodeMatch match = CodeMatch::exactFirst(db.dialect(), QStringLiteral("Member.MemID"), custId);
    const QVariantList row =
        db.selectRow(QStringLiteral("Select MemberType.MemTypeID, MemRentAmt, MemMinRentAmt From Member"
                                    " Left Join MemberType On Member.MemTypeID=MemberType.MemTypeID Where ") +
                         match.sql,
                     match.values);
    if (row.isEmpty() || row.at(0).isNull())
        return shopRates;
    return {Money::fromVariant(row.at(1)), Money::fromVariant(row.at(2))};
}

QHash<QString, RentRates> CustomerRates(Connection& db, const QStringList& custIds,
                                        const RentRates& shopRates)
{
    QHash<QString, RentRates> rates;
    QVariantList values;
    for (const QString& custId : custIds) {
        if (!rates.contains(custId)) {
            rates.insert(custId, shopRates);
            if (!custId.isEmpty()) // a walk-in
                values << custId;
        }
    }
    if (values.isEmpty())
        return rates;
    // Check-in stores a member's own code, so one statement values nearly every rental; only a code
    // that is no member's own is looked up again without regard to case.
    const QString marks = QStringLiteral("?, ").repeated(values.size() - 1) + QLatin1Char('?');
    QSqlQuery rows =
        db.openRecordset(QStringLiteral("Select MemID, MemberType.MemTypeID, MemRentAmt, MemMinRentAmt"
                                        " From Member Left Join MemberType"
                                        " On Member.MemTypeID=MemberType.MemTypeID Where Member.MemID In (") +
                             marks + QLatin1Char(')'),
                         values);
    QSet<QString> members;
    while (rows.next()) {
        const QString code = rows.value(0).toString();
        members.insert(code);
        if (!rows.value(1).isNull())
            rates.insert(code, {Money::fromVariant(rows.value(2)), Money::fromVariant(rows.value(3))});
    }
    rows.finish();
    for (const QVariant& value : std::as_const(values)) {
        const QString custId = value.toString();
        if (!members.contains(custId))
            rates.insert(custId, CustomerRates(db, custId, shopRates));
    }
    return rates;
}

Money ReadDiscount(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char(','));
    const Money amount = LeadingAmount(digits);
    return Money::parse(FormatAmount(amount, false, 2)).value_or(Money());
}

QString ChargeText(Money rent)
{
    const qint64 fraction = rent.units() % Money::Scale;
    int decimals = 0;
    if (fraction != 0)
        decimals = fraction % 100 == 0 ? 2 : fraction % 10 == 0 ? 3 : 4;
    return FormatAmount(rent, true, decimals);
}

std::optional<CheckInMember> LookupMember(Connection& db, const QString& code)
{
    const CodeMatch match = CodeMatch::exactFirst(db.dialect(), QStringLiteral("MemID"), code);
    const QVariantList row =
        db.selectRow(QStringLiteral("Select MemID, MemName From Member Where ") + match.sql, match.values);
    if (row.isEmpty())
        return std::nullopt;
    return CheckInMember{row.at(0).toString(), trimmedText(row.at(1))};
}

bool IsCustomerPlaying(Connection& db, const QString& memId)
{
    const CodeMatch match = CodeMatch::ofMember(db.dialect(), QStringLiteral("Computer.CustID"), memId);
    return !db.selectRow(QStringLiteral("select CustID from Computer where ") + match.sql +
                             QStringLiteral(" and ComRecSts = '1'"),
                         match.values)
                .isEmpty();
}

RentalResult WriteCheckIn(Connection& db, const QString& comId, const QString& custId,
                          const QString& custName, int timeLock, const QDateTime& now)
{
    Transaction transaction(db);
    const QVariant status =
        db.selectValue(QStringLiteral("Select ComRecSts From Computer Where ComID = ?"), {comId});
    if (status.isNull() || aboveStationCount(db, comId))
        return RentalResult::NoStation;
    if (status.toString() == QLatin1String("1"))
        return RentalResult::Taken;
    if (!custId.isEmpty()) {
        const std::optional<CheckInMember> member = LookupMember(db, custId);
        if (member && IsCustomerPlaying(db, member->code.trimmed()))
            return RentalResult::AlreadyPlaying;
    }
    db.executeTogether(
        {{QStringLiteral("Update Computer Set CustID = ?, CustName = ?, ComChkIn = ?, ComRecSts = '1',"
                         " ComTimeLock = ? Where ComID = ?"),
          {custId, custName, toDbMoment(now), timeLock, comId}},
         AuditLog::insert(db,
                          {AuditLog::Action::CheckIn,
                           comId,
                           {},
                           {},
                           QStringLiteral("%1 จอง %2 นาที").arg(customerText(custId, custName)).arg(timeLock)},
                          now)});
    db.notifyAtCommit(ChangeNotifier::Channel);
    transaction.commit([=, &db] {
        return db.selectValue(
                     QStringLiteral("Select Count(*) From Computer Where ComID = ? And ComRecSts = '1'"
                                    " And CustID = ? And ComChkIn = ?"),
                     {comId, custId, toDbMoment(now)})
                   .toInt() > 0;
    });
    return RentalResult::Done;
}

QList<DueStation> StationsDue(Connection& db, const QDateTime& now)
{
    // The minutes are counted in SQL, on minute boundaries as MinutesElapsed counts them (whole
    // minutes of the stored wall-clock texts), so that only the stations that are due come back.
    QList<DueStation> due;
    QSqlQuery rows = db.openRecordset(
        QStringLiteral("Select ComID, CustID, CustName, ComChkIn, ComTimeLock"
                       " From Computer Where ComRecSts='1' And ComTimeLock > 0 "
                       " And ") +
            db.dialect().wholeMinutes(QStringLiteral("?")) + QStringLiteral(" - ") +
            db.dialect().wholeMinutes(QStringLiteral("ComChkIn")) + QStringLiteral(" >= ComTimeLock"),
        {toDbMoment(now)});
    while (rows.next()) {
        DueStation station;
        station.comId = rows.value(0).toString();
        station.custId = trimmedText(rows.value(1));
        station.custName = trimmedText(rows.value(2));
        station.checkIn = fromDbMoment(rows.value(3));
        station.timeLock = rows.value(4).toInt();
        due.append(station);
    }
    return due;
}

std::optional<int> AddExtraTime(Connection& db, const QString& comId, const QDateTime& checkIn,
                                int extraMinutes)
{
    Transaction transaction(db);
    const int changed = db.execute(QStringLiteral("Update Computer Set ComTimeLock = ComTimeLock + ?"
                                                  " Where ComID = ? And ComRecSts = '1' And ComChkIn = ?"),
                                   {extraMinutes, comId, toDbMoment(checkIn)});
    if (changed == 0)
        return std::nullopt;
    const int timeLock =
        db.selectValue(QStringLiteral("Select ComTimeLock From Computer Where ComID = ?"), {comId}).toInt();
    AuditLog::write(db,
                    {AuditLog::Action::ExtraTime,
                     comId,
                     {},
                     QString::number(timeLock - extraMinutes),
                     QString::number(timeLock)},
                    Clock::now());
    db.notifyAtCommit(ChangeNotifier::Channel);
    transaction.commit([=, &db] {
        return db.selectValue(
                     QStringLiteral("Select Count(*) From Computer Where ComID = ? And ComRecSts = '1'"
                                    " And ComChkIn = ? And ComTimeLock = ?"),
                     {comId, toDbMoment(checkIn), timeLock})
                   .toInt() > 0;
    });
    return timeLock;
}

std::optional<RentalBill> PrepareCheckOut(Connection& db, const QString& comId, const QDateTime& checkOut,
                                          const std::optional<SeenRental>& seen)
{
    QVariantList rates;
    std::optional<RentalBill> bill = readRental(
        db, comId, checkOut, seen, ShopRateColumns + customerRateColumns() + LargestStatementColumn, &rates,
        customerRateJoins(db.dialect()));
    if (!bill)
        return std::nullopt;
    bill->largestNumber = rates.value(7).toString();
    const RentRates shop = shopRatesOf(rates);
    const QVariant storedCode = rates.value(6);
    if (storedCode.isNull() || storedCode.toString() != bill->custId)
        valueBill(*bill, CustomerRates(db, bill->custId, shop)); // a code stored with spaces around it
    else if (rates.value(3).isNull())
        valueBill(*bill, shop);
    else
        valueBill(*bill, {Money::fromVariant(rates.value(4)), Money::fromVariant(rates.value(5))});
    return bill;
}

void RecordValuation(Connection& db, const RentalBill& bill)
{
    Transaction transaction(db);
    if (!readRental(db, bill.comId, bill.checkOut, SeenRental{bill.custId, bill.checkIn}))
        return;
    recordValuation(db, bill);
    transaction.commit();
}

std::optional<QString> RecordPayment(Connection& db, const RentalBill& bill, Money discount,
                                     PaymentMethod method)
{
    Transaction transaction(db);
    std::optional<QString> stmId;
    if (bill.largestNumber) {
        // The number the valuation foresaw, written in the same round trip as the check that the
        // station still holds the rental and nobody has taken a number since; on a file, or if
        // either has changed, the rental and the number are read first, as the check would.
        const QString foreseen = numberAfter(*bill.largestNumber, bill.checkOut.date());
        // (On a file nothing is built: its record row would read the chain's head for nothing.)
        const std::optional<Dialect::Statement> unchanged =
            db.dialect().isOneFile()
                ? std::nullopt
                : db.dialect().togetherWhile(
                      {QStringLiteral(
                           "Select 1 From Computer Where ComID = ? And ComRecSts = '1' And CustID = ?"
                           " And ComChkIn = ? And Coalesce((Select Max(StmID) From Statement), '') = ?"),
                       {bill.comId, bill.custId, toDbMoment(bill.checkIn), *bill.largestNumber}},
                      paymentWrites(db, bill, foreseen, discount, method));
        if (unchanged && db.execute(unchanged->sql, unchanged->values) > 0)
            stmId = foreseen;
    }
    if (!stmId) {
        QVariantList largest;
        if (!readRental(db, bill.comId, bill.checkOut, SeenRental{bill.custId, bill.checkIn},
                        LargestStatementColumn, &largest))
            return std::nullopt;
        stmId = numberAfter(largest.value(0), bill.checkOut.date());
        db.executeTogether(paymentWrites(db, bill, *stmId, discount, method));
    }
    db.notifyAtCommit(ChangeNotifier::Channel);
    transaction.commit([&db, number = *stmId, bill] {
        return statementWritten(db, StatementTable::Statement, number, bill);
    });
    return stmId;
}

PaymentMethod StatementPaymentMethod(Connection& db, const QString& stmId)
{
    const QVariant method =
        db.selectValue(QStringLiteral("Select PayMethod From StatementPayment Where StmID = ?"), {stmId});
    return method.toString() == QStringLiteral("P") ? PaymentMethod::PromptPay : PaymentMethod::Cash;
}

std::optional<CancelledRental> CancelRental(Connection& db, const QString& comId, const QDateTime& now,
                                            const std::optional<SeenRental>& seen)
{
    Transaction transaction(db);
    QVariantList extra;
    std::optional<RentalBill> bill =
        readRental(db, comId, now, seen, ShopRateColumns + LargestCancelledColumn, &extra);
    if (!bill)
        return std::nullopt;
    valueBill(*bill, shopRatesOf(extra));
    CancelledRental cancelled{*bill, numberAfter(extra.value(3), now.date())};
    db.executeTogether(
        {recordValuationAndFree(*bill),
         {QStringLiteral("Insert Into StatementDelete (StmID, StmDate, StmCustID, StmCustName, StmComID,"
                         " StmTimeIn, StmTimeOut, StmTimeUse, StmAmt, StmResn)"
                         " Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {cancelled.stmId, DateToCode(now.date()), bill->custId, bill->custName, comId,
           toDbMoment(bill->checkIn), toDbMoment(now), bill->minutes, bill->rent.toVariant(),
           QStringLiteral("***")}},
         AuditLog::insert(db,
                          {AuditLog::Action::Cancel, comId, cancelled.stmId,
                           customerText(bill->custId, bill->custName), AuditLog::amountText(bill->rent)},
                          now)});
    db.notifyAtCommit(ChangeNotifier::Channel);
    transaction.commit([&db, cancelled] {
        return statementWritten(db, StatementTable::StatementDelete, cancelled.stmId, cancelled.bill);
    });
    return cancelled;
}

RentalResult MoveRentalRows(Connection& db, const QString& sourceComId, const QString& targetComId,
                            const std::optional<SeenRental>& seen)
{
    Transaction transaction(db);
    // The check-in moment as stored, the booked minutes, the target's status and the station count
    // come with the source's row.
    QVariantList extra;
    const std::optional<RentalBill> rental =
        readRental(db, sourceComId, QDateTime(), seen,
                   QStringLiteral(", c.ComChkIn, c.ComTimeLock, t.ComRecSts,"
                                  " (Select CafeComNum From CafeSetup Limit 1)"),
                   &extra, QStringLiteral(" Left Join Computer t On t.ComID = ?"), {targetComId});
    if (!rental)
        return RentalResult::Gone;
    const QVariant checkIn = extra.value(0);
    const int timeLock = extra.value(1).toInt();
    const QVariant target = extra.value(2);
    if (target.isNull() || target.toString() == QLatin1String("1") ||
        aboveStationCount(targetComId, StationCountOf(extra.value(3))))
        return RentalResult::Taken;
    // The check-in moment travels as stored: the rent still counts from the first station.
    db.executeTogether(
        {{QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID = ?"), {sourceComId}},
         {QStringLiteral("Update Computer Set CustID = ?, CustName = ?, ComChkIn = ?, ComTimeLock = ?,"
                         " ComRecSts = '1' Where ComID = ?"),
          {rental->custId, rental->custName, checkIn, timeLock, targetComId}},
         AuditLog::insert(db, {AuditLog::Action::Move, sourceComId, {}, sourceComId, targetComId},
                          Clock::now())});
    db.notifyAtCommit(ChangeNotifier::Channel);
    transaction.commit([=, &db] {
        return db.selectValue(
                     QStringLiteral("Select Count(*) From Computer Where ComID = ? And ComRecSts = '1'"
                                    " And CustID = ? And ComChkIn = ?"),
                     {targetComId, rental->custId, checkIn})
                   .toInt() > 0;
    });
    return RentalResult::Done;
}
